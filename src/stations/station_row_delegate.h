#pragma once

// Paints the rows of the station list from the row layout and reacts to clicks on their
// parts: the name and details open the station, the checkbox shows or hides it in the
// menu (then saves), the play/stop button and the ⋯ menu act. Logos come from the shared
// loader: a cached thumbnail, else a load that repaints the row, with the generated
// placeholder meanwhile.

#include <memory>
#include <optional>
#include <string>

#include "stations/painted_row_delegate.h"
#include "stations/station_list_model.h"
#include "stations/station_row_actions.h"
#include "stations/station_row_layout.h"

class QAbstractItemView;
class QMenu;

namespace tovalune::stations {

class StationRowDelegate final : public PaintedRowDelegate {
    Q_OBJECT

public:
    enum class Part { none, handle, logo, details, warning, checkbox, playStop, menu };

    StationRowDelegate(StationListModel& model, StationRowActions actions, QAbstractItemView& view);
    ~StationRowDelegate() override;

    // The part under `position` for a row at `rowRect`.
    static Part partAt(const QRect& rowRect, const RadioStation& station, const QPoint& position);
    // The tool tip of a part; empty when it has none.
    static std::string toolTip(Part part, const RadioStation& station, const StationRowFlags& flags);

    // The ⋯ menu while it is open (tests answer it).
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

    void paintLogo(QPainter& painter, const QRect& square, const RadioStation& station, const QModelIndex& index,
                   const QStyleOptionViewItem& option) const;

    StationListModel& model_;
    StationRowActions actions_;
    std::unique_ptr<QMenu> openMenu_;
};

}  // namespace tovalune::stations
