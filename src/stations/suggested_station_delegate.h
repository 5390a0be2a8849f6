#pragma once

// Paints the station chooser's rows (tick, directory summary, "No song titles", the preview
// toggle and "Added") and acts on clicks on the tick and the preview toggle.

#include <functional>

#include "stations/painted_row_delegate.h"
#include "stations/suggested_station_model.h"

class QAbstractItemView;

namespace tovalune::stations {

struct SuggestedStationRowActions {
    std::function<void(const SuggestedStation&, bool selected)> setSelected;
    std::function<void(const SuggestedStation&)> togglePreview;
};

class SuggestedStationDelegate final : public PaintedRowDelegate {
    Q_OBJECT

public:
    enum class Part { none, checkbox, summary, note, preview, added };

    struct Layout {
        QRect checkbox;
        QRect summary;
        // Empty when the row shows no such part.
        QRect note;
        QRect preview;
        QRect added;
    };

    static constexpr int kVerticalPadding = 4;
    static constexpr int kHorizontalPadding = 10;
    static constexpr int kSpacing = 12;
    static constexpr int kCheckboxSize = 18;

    SuggestedStationDelegate(SuggestedStationModel& model, SuggestedStationRowActions actions,
                             QAbstractItemView& view);

    static Layout layoutOf(const QRect& rowRect, const SuggestedStationRow& row, const QStyleOptionViewItem& option);
    static std::string toolTip(Part part, const SuggestedStationRow& row);

    // What a click on the tick does; nothing for a stored station.
    void toggleSelection(const SuggestedStationRow& row);
    void togglePreview(const SuggestedStationRow& row);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool hasRow(const QModelIndex& index) const override;
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    PartNumber partAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                      const QPoint& position) const override;
    bool isButton(PartNumber part) const override;
    void click(PartNumber part, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    std::string toolTipOf(PartNumber part, const QModelIndex& index) const override;

    static Part partAt(const Layout& layout, const QPoint& position);

    SuggestedStationModel& model_;
    SuggestedStationRowActions actions_;
};

}  // namespace tovalune::stations
