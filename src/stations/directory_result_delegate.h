#pragma once

// Paints the directory browser's result rows (summary, preview control, Add / Added and
// the other-streams button) and acts on clicks on their parts; the view forwards Space,
// Return and the Menu key here so that keys do what the clicks do.

#include <functional>
#include <memory>

#include "stations/directory_result_model.h"
#include "stations/painted_row_delegate.h"
#include "stations/row_button_painting.h"

class QAbstractItemView;
class QMenu;

namespace tovalune::stations {

struct DirectoryRowActions {
    std::function<void(const RadioBrowserStation&)> preview;
    std::function<void()> stopPreview;
    std::function<void(const RadioBrowserStation&)> add;
};

class DirectoryResultDelegate final : public PaintedRowDelegate {
    Q_OBJECT

public:
    enum class Part { none, summary, warning, previewControl, add, streams };

    struct Layout {
        QRect summary;
        QRect previewControl;
        QRect add;
        // Keeps its place also while the row has one stream and the button is hidden.
        QRect streams;
    };

    static constexpr int kVerticalPadding = 4;
    static constexpr int kHorizontalPadding = 10;
    static constexpr int kSpacing = 12;
    static constexpr int kStreamsButtonWidth = 22;

    DirectoryResultDelegate(DirectoryResultModel& model, DirectoryRowActions actions, QAbstractItemView& view);
    ~DirectoryResultDelegate() override;

    static Layout layoutOf(const QRect& rowRect, const DirectoryRowState& row, const QStyleOptionViewItem& option);
    static RowButton previewControlButton(const DirectoryRowState& row);
    static RowButton addButton(const DirectoryRowState& row);
    // The tool tip of a part; empty when it has none.
    static std::string toolTip(Part part, const DirectoryRowState& row);

    // What a click on the preview control, the add button or the streams button does.
    void pressPreviewControl(const DirectoryRowState& row);
    void pressAdd(const DirectoryRowState& row);
    // Opens the other-streams menu at `globalPosition`; nothing for a row with one stream.
    void openStreamsMenu(const DirectoryRowState& row, const QPoint& globalPosition);
    // One submenu per stream but the first; none for a row with one stream.
    std::unique_ptr<QMenu> makeStreamsMenu(const DirectoryRowState& row, QWidget* parent);
    // The streams menu while it is open (tests answer it).
    QMenu* openMenu() const { return openMenu_.get(); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool hasRow(const QModelIndex& index) const override;
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    PartNumber partAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                      const QPoint& position) const override;
    bool isButton(PartNumber part) const override;
    void click(PartNumber part, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    std::string toolTipOf(PartNumber part, const QModelIndex& index) const override;

    static Part partAt(const QRect& rowRect, const DirectoryRowState& row, const QStyleOptionViewItem& option,
                       const QPoint& position);

    DirectoryResultModel& model_;
    DirectoryRowActions actions_;
    std::unique_ptr<QMenu> openMenu_;
};

}  // namespace tovalune::stations
