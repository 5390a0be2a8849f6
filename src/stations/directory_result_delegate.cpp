/*
 * Paints each directory result row and turns pointer positions on it into actions. layoutOf places
 * the streams, add and preview-control rects from the right edge inward and gives the summary the
 * rest; paintRow and partAt both use it, so what is drawn and what is hit stay in the same place.
 * Each paint, hit test, click or tool tip reads the row's state from the model again. click sends
 * a pressed button to pressPreviewControl, pressAdd or openStreamsMenu. These call the
 * DirectoryRowActions callbacks only when they are set.
 */
#include "stations/directory_result_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyle>

#include "library/radio_station.h"
#include "stations/directory_station_summary.h"
#include "stations/station_symbols.h"

namespace tovalune::stations {

// model_ is held by reference, so the model must outlive the delegate.
DirectoryResultDelegate::DirectoryResultDelegate(DirectoryResultModel& model, DirectoryRowActions actions,
                                                 QAbstractItemView& view)
    : PaintedRowDelegate(view, DoubleClicks::press), model_(model), actions_(std::move(actions))
{
}

DirectoryResultDelegate::~DirectoryResultDelegate() = default;

// Chooses the button from previewControl(row): when another stream can be tried, a labelled button
// with a circling-arrows symbol; while a member is previewing, the stop form of previewButton;
// otherwise its start form.
RowButton DirectoryResultDelegate::previewControlButton(const DirectoryRowState& row)
{
    switch (previewControl(row)) {
    case PreviewControl::tryAnotherStream:
        return RowButton{.text = tr("Try Another Stream"), .symbol = "arrow.triangle.2.circlepath"};
    case PreviewControl::stop:
        return previewButton(true);
    case PreviewControl::preview:
        break;
    }
    // Reached for the preview case and for any value outside the enum.
    return previewButton(false);
}

// A group counts as stored when any of its members is in the library; the button then reads
// "Added", disabled and not prominent. widestText is "Added" in both states, so the same widest
// label is given whichever text shows.
RowButton DirectoryResultDelegate::addButton(const DirectoryRowState& row)
{
    const bool stored = storedStation(row) != nullptr;
    return RowButton{.text = stored ? tr("Added") : tr("Add"), .widestText = tr("Added"), .enabled = !stored,
                     .prominent = !stored};
}

DirectoryResultDelegate::Layout DirectoryResultDelegate::layoutOf(const QRect& rowRect, const DirectoryRowState& row,
                                                                  const QStyleOptionViewItem& option)
{
    // Example: a row rect at (0,0) of 400×40 gives an inner rect spanning x 10..389 and y 4..35,
    // 32 high.
    const QRect inner = rowRect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    // Places a rect of `size` whose right edge is the inclusive `right`, hence the +1, centred
    // vertically; a 60×24 button gets top 4 + (32 − 24) / 2 = 8.
    const auto centred = [&](int right, QSize size) {
        return QRect(right - size.width() + 1, inner.top() + (inner.height() - size.height()) / 2, size.width(),
                     size.height());
    };
    Layout layout;
    const QSize addSize = rowButtonSize(addButton(row), option);
    // The streams rect takes the add button's height and sits at the inner right edge even for a
    // one-stream row. With the example it spans x 368..389.
    layout.streams = centred(inner.right(), QSize(kStreamsButtonWidth, addSize.height()));
    // Each button's right edge sits kSpacing + 1 left of the next one's left edge, leaving a 12 px
    // gap: the add button ends at 355, and pixels 356..367 stay free.
    layout.add = centred(layout.streams.left() - kSpacing - 1, addSize);
    layout.previewControl = centred(layout.add.left() - kSpacing - 1, rowButtonSize(previewControlButton(row), option));
    // The summary runs from the inner left edge to 12 px before the preview control. Its width is
    // clamped at 0 when the buttons fill the row.
    layout.summary = QRect(inner.left(), inner.top(), std::max(0, layout.previewControl.left() - kSpacing - inner.left()),
                           inner.height());
    return layout;
}

// Parts with nothing special to say fall back to rowToolTip, the URL of the previewing member or
// of the station.
std::string DirectoryResultDelegate::toolTip(Part part, const DirectoryRowState& row)
{
    switch (part) {
    case Part::previewControl:
        if (previewControl(row) == PreviewControl::tryAnotherStream)
            return tryAnotherStreamToolTip(row);
        return rowToolTip(row);
    case Part::add:
        if (const auto stored = storedStation(row))
            return "Already added as " + stored->name();
        return rowToolTip(row);
    case Part::streams:
        // The streams tool tip needs at least two streams, the same test paintRow uses before
        // drawing the chevron.
        if (row.group.streams.size() >= 2)
            return "Other streams the directory lists for this station";
        return rowToolTip(row);
    case Part::warning:
        return "Directory check failed";
    case Part::summary:
    case Part::none:
        return rowToolTip(row);
    }
    // Only reached for a value outside the enum, giving an empty tip.
    return {};
}

// The order of the tests decides overlaps. The buttons come first, then the warning rect that
// DirectoryStationSummary finds within the summary rect, then the summary. A point in both the
// warning and the summary counts as the warning. The streams rect is hit even for a one-stream
// row, where a click then builds no menu.
DirectoryResultDelegate::Part DirectoryResultDelegate::partAt(const QRect& rowRect, const DirectoryRowState& row,
                                                              const QStyleOptionViewItem& option,
                                                              const QPoint& position)
{
    const Layout layout = layoutOf(rowRect, row, option);
    if (layout.previewControl.contains(position))
        return Part::previewControl;
    if (layout.add.contains(position))
        return Part::add;
    if (layout.streams.contains(position))
        return Part::streams;
    if (DirectoryStationSummary{row.group.station, row.group.streams.size()}
            .warningRect(layout.summary, option)
            .contains(position))
        return Part::warning;
    if (layout.summary.contains(position))
        return Part::summary;
    return Part::none;
}

QSize DirectoryResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The index is ignored, so every row has the same height.
    return QSize(option.rect.width(), DirectoryStationSummary::rowHeight(option));
}

// paintRow, partAt, click and toolTipOf dereference model_.row unchecked, so they need an index
// for which this holds.
bool DirectoryResultDelegate::hasRow(const QModelIndex& index) const { return model_.row(index.row()).has_value(); }

void DirectoryResultDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const auto row = model_.row(index.row());
    const Layout layout = layoutOf(option.rect, *row, option);
    DirectoryStationSummary{row->group.station, row->group.streams.size()}.paint(painter, layout.summary, option,
                                                                                 index, view());
    // The base reports which part is held down; only that button is drawn pressed.
    const auto pressed = static_cast<Part>(pressedPart(index));
    RowButton preview = previewControlButton(*row);
    preview.pressed = pressed == Part::previewControl;
    paintRowButton(painter, layout.previewControl, preview, option);
    RowButton add = addButton(*row);
    add.pressed = pressed == Part::add;
    paintRowButton(painter, layout.add, add, option);
    if (row->group.streams.size() >= 2) {
        // A 14 px chevron centred in the 22 px streams rect, shifted by 1. Example: a rect
        // spanning x 368..389 has centre x 378, so the symbol starts at 378 − 7 + 1 = 372.
        const int size = 14;
        const QRect symbol(layout.streams.center().x() - size / 2 + 1, layout.streams.center().y() - size / 2 + 1, size,
                           size);
        // Follows selection, so the chevron keeps the colour of the row's text on a highlighted
        // row.
        QColor colour = option.palette.color(option.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                           : QPalette::Text);
        // Passing the device pixel ratio renders the pixmap at the painter's resolution.
        painter.drawPixmap(symbol.topLeft(),
                           symbolPixmap("chevron.down", size, colour, painter.device()->devicePixelRatioF()));
    }
}

DirectoryResultDelegate::PartNumber DirectoryResultDelegate::partAt(const QStyleOptionViewItem& option,
                                                                    const QModelIndex& index,
                                                                    const QPoint& position) const
{
    // The Part value is carried through the base as a PartNumber. isButton, click and toolTipOf
    // cast it back.
    return static_cast<PartNumber>(partAt(option.rect, *model_.row(index.row()), option, position));
}

bool DirectoryResultDelegate::isButton(PartNumber part) const
{
    const auto rowPart = static_cast<Part>(part);
    // Summary, warning and none are not buttons.
    return rowPart == Part::previewControl || rowPart == Part::add || rowPart == Part::streams;
}

void DirectoryResultDelegate::click(PartNumber part, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto row = model_.row(index.row());
    switch (static_cast<Part>(part)) {
    case Part::previewControl:
        pressPreviewControl(*row);
        break;
    case Part::add:
        pressAdd(*row);
        break;
    case Part::streams:
        // The layout is rebuilt from option.rect. The bottom-left of the streams rect is mapped
        // from viewport to global coordinates, so the menu opens below the button.
        openStreamsMenu(*row, view().viewport()->mapToGlobal(layoutOf(option.rect, *row, option).streams.bottomLeft()));
        break;
    case Part::summary:
    case Part::warning:
    case Part::none:
        break;
    }
}

std::string DirectoryResultDelegate::toolTipOf(PartNumber part, const QModelIndex& index) const
{
    return toolTip(static_cast<Part>(part), *model_.row(index.row()));
}

// Checks run in the order previewControl uses. First it tries the next stream after a failure,
// then it stops a running preview, else it previews the group's station.
void DirectoryResultDelegate::pressPreviewControl(const DirectoryRowState& row)
{
    if (const auto next = nextStreamToTry(row)) {
        if (actions_.preview)
            actions_.preview(*next);
    } else if (row.previewingMember) {
        if (actions_.stopPreview)
            actions_.stopPreview();
    } else if (actions_.preview) {
        actions_.preview(row.group.station);
    }
}

void DirectoryResultDelegate::pressAdd(const DirectoryRowState& row)
{
    // Adds only when no member is stored; the record is the previewing member if there is one,
    // else the group's station.
    if (storedStation(row) == nullptr && actions_.add)
        actions_.add(recordToAdd(row));
}

void DirectoryResultDelegate::openStreamsMenu(const DirectoryRowState& row, const QPoint& globalPosition)
{
    auto menu = makeStreamsMenu(row, &view());
    // For a one-stream row no menu is built, and any earlier menu stays in openMenu_.
    if (!menu)
        return;
    // Assigning replaces the unique_ptr, deleting the menu opened before.
    openMenu_ = std::move(menu);
    openMenu_->popup(globalPosition);
}

std::unique_ptr<QMenu> DirectoryResultDelegate::makeStreamsMenu(const DirectoryRowState& row, QWidget* parent)
{
    if (row.group.streams.size() < 2)
        return nullptr;
    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(QStringLiteral("otherStreamsMenu"));
    // The loop starts at index 1, so the first stream gets no submenu.
    for (std::size_t i = 1; i < row.group.streams.size(); ++i) {
        const RadioBrowserStation& stream = row.group.streams[i];
        // Menu titles are not mnemonics: a "&" in a label stays visible.
        QMenu* submenu = menu->addMenu(QString::fromStdString(streamLabel(row.group, stream)).replace('&', "&&"));
        // The lambdas copy `stream`, so their actions do not depend on the row state after the
        // menu is built.
        connect(submenu->addAction(tr("Preview")), &QAction::triggered, this, [this, stream] {
            if (actions_.preview)
                actions_.preview(stream);
        });
        // An unset lookup counts as "not stored". A stored stream gets a disabled "Added as" item
        // instead of an Add action.
        if (const auto stored = row.configuredStation ? row.configuredStation(stream) : nullptr) {
            submenu->addAction(tr("Added as ") + QString::fromStdString(stored->name()).replace('&', "&&"))
                ->setEnabled(false);
        } else {
            connect(submenu->addAction(tr("Add")), &QAction::triggered, this, [this, stream] {
                if (actions_.add)
                    actions_.add(stream);
            });
        }
    }
    return menu;
}

}  // namespace tovalune::stations
