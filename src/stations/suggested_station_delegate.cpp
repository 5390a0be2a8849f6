/*
 * Paints the rows of the suggested-station list and maps clicks to their parts. layoutOf puts the
 * checkbox at the left. From the right edge inwards it places the Added label for a station
 * already configured, the preview button and the no-titles note, and gives the rest to the
 * summary. Painting, hit testing and tool tips each recompute that layout from the model's row. A
 * checkbox click toggles selection through the row actions unless the station is already added,
 * and a preview click toggles its preview.
 */
#include "stations/suggested_station_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "library/radio_station.h"
#include "stations/directory_station_summary.h"
#include "stations/row_button_painting.h"
#include "stations/station_symbols.h"

namespace tovalune::stations {
namespace {

bool showsNote(const SuggestedStationRow& row)
{
    return row.station.publishesTitles == false;
}

QColor secondaryText(const QStyleOptionViewItem& option)
{
    QColor colour = option.palette.color(QPalette::Text);
    colour.setAlphaF(0.6);
    return colour;
}

}  // namespace

SuggestedStationDelegate::SuggestedStationDelegate(SuggestedStationModel& model, SuggestedStationRowActions actions,
                                                   QAbstractItemView& view)
    : PaintedRowDelegate(view, DoubleClicks::press), model_(model), actions_(std::move(actions))
{
}

SuggestedStationDelegate::Layout SuggestedStationDelegate::layoutOf(const QRect& rowRect,
                                                                    const SuggestedStationRow& row,
                                                                    const QStyleOptionViewItem& option)
{
    // Every part is placed inside the padded inner rectangle; centred puts a size at a given left
    // edge, vertically centred in that rectangle.
    const QRect inner = rowRect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    const auto centred = [&](int left, QSize size) {
        return QRect(left, inner.top() + (inner.height() - size.height()) / 2, size.width(), size.height());
    };
    Layout layout;
    layout.checkbox = centred(inner.left(), QSize(kCheckboxSize, kCheckboxSize));
    int right = inner.right() + 1;
    if (row.configuredStation) {
        // The Added label is sized to its translated text in the row font, so a long translation
        // pushes the preview button and note further left.
        const QSize size(QFontMetrics(option.font).horizontalAdvance(tr("Added")), QFontMetrics(option.font).height());
        layout.added = centred(right - size.width(), size);
        right = layout.added.left() - kSpacing;
    }
    // Measured from previewButton(false) alone, so the layout does not shift when a row's preview
    // state changes.
    const QSize previewSize = rowButtonSize(previewButton(false), option);
    layout.preview = centred(right - previewSize.width(), previewSize);
    right = layout.preview.left() - kSpacing;
    if (showsNote(row)) {
        const QFontMetrics caption(captionFont(option.font));
        const QSize size(caption.horizontalAdvance(tr("No song titles")), caption.height());
        layout.note = centred(right - size.width(), size);
        right = layout.note.left() - kSpacing;
    }
    const int summaryLeft = layout.checkbox.right() + 1 + kSpacing;
    // The summary runs from just past the checkbox and spacing to the last trailing part, clamped
    // to zero width: with summaryLeft 40 and right 30 it gets width 0 rather than -10.
    layout.summary = QRect(summaryLeft, inner.top(), std::max(0, right - summaryLeft), inner.height());
    return layout;
}

std::string SuggestedStationDelegate::toolTip(Part part, const SuggestedStationRow& row)
{
    switch (part) {
    case Part::note:
        return "This station publishes no titles; with AudD identification on, Tovalune names the songs itself.";
    case Part::added:
        if (row.configuredStation)
            return "Already added as " + row.configuredStation->name();
        // Added without a configured station falls through to the URL tool tip.
        break;
    case Part::preview:
        return row.isPreviewing ? "Stop" : "Preview";
    case Part::checkbox:
    case Part::summary:
    case Part::none:
        break;
    }
    // The checkbox, the summary and empty space all show the station's URL.
    return row.station.url.toString();
}

SuggestedStationDelegate::Part SuggestedStationDelegate::partAt(const Layout& layout, const QPoint& position)
{
    // Parts are tested in this order and the first hit wins. Parts that were not laid out keep
    // default empty rectangles, which contain no point, so they are skipped.
    const std::pair<const QRect*, Part> parts[] = {{&layout.checkbox, Part::checkbox}, {&layout.note, Part::note},
                                                   {&layout.preview, Part::preview},   {&layout.added, Part::added},
                                                   {&layout.summary, Part::summary}};
    for (const auto& [rect, part] : parts) {
        if (rect->contains(position))
            return part;
    }
    return Part::none;
}

QSize SuggestedStationDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The width follows the view; the height comes from DirectoryStationSummary, the same painter
    // that draws the summary.
    return QSize(option.rect.width(), DirectoryStationSummary::rowHeight(option));
}

// paintRow, partAt, click and toolTipOf dereference the model's row without checking, so they need
// a row that this accepts.
bool SuggestedStationDelegate::hasRow(const QModelIndex& index) const { return model_.row(index.row()).has_value(); }

void SuggestedStationDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const auto row = model_.row(index.row());
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();

    const Layout layout = layoutOf(option.rect, *row, option);
    QStyleOptionButton checkbox;
    checkbox.rect = layout.checkbox;
    checkbox.palette = option.palette;
    // The checkbox shows the selection and is drawn disabled for stations already added, matching
    // toggleSelection, which ignores them.
    checkbox.state = (row->isSelected ? QStyle::State_On : QStyle::State_Off);
    if (!row->configuredStation)
        checkbox.state |= QStyle::State_Enabled;
    if (option.state.testFlag(QStyle::State_HasFocus))
        checkbox.state |= QStyle::State_HasFocus;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &checkbox, &painter, option.widget);

    const RadioBrowserStation record = row->station.directoryRecord();
    DirectoryStationSummary{record, 1}.paint(painter, layout.summary, option, index, view());

    // The label pen and font changes are bracketed by save and restore, so the preview button
    // below paints with the painter's earlier state.
    painter.save();
    painter.setPen(secondaryText(option));
    // An empty rectangle marks an absent part: the note is laid out only when titles are not
    // published, and Added only for a configured station.
    if (!layout.note.isEmpty()) {
        painter.setFont(captionFont(option.font));
        painter.drawText(layout.note, Qt::AlignCenter | Qt::TextSingleLine, tr("No song titles"));
    }
    if (!layout.added.isEmpty()) {
        painter.setFont(option.font);
        painter.drawText(layout.added, Qt::AlignCenter | Qt::TextSingleLine, tr("Added"));
    }
    painter.restore();
    RowButton preview = previewButton(row->isPreviewing);
    // The pressed look comes from the base class's pressed part for this index, converted back to
    // this delegate's Part.
    preview.pressed = static_cast<Part>(pressedPart(index)) == Part::preview;
    paintRowButton(painter, layout.preview, preview, option);
}

void SuggestedStationDelegate::toggleSelection(const SuggestedStationRow& row)
{
    // An already added station cannot be toggled, and an empty callback makes the click do
    // nothing; the requested state is the inverse of the row's current one.
    if (!row.configuredStation && actions_.setSelected)
        actions_.setSelected(row.station, !row.isSelected);
}

void SuggestedStationDelegate::togglePreview(const SuggestedStationRow& row)
{
    if (actions_.togglePreview)
        actions_.togglePreview(row.station);
}

SuggestedStationDelegate::PartNumber SuggestedStationDelegate::partAt(const QStyleOptionViewItem& option,
                                                                      const QModelIndex& index,
                                                                      const QPoint& position) const
{
    // Hit testing recomputes the layout from the option rectangle the same way painting does, so
    // both agree on where every part is.
    return static_cast<PartNumber>(partAt(layoutOf(option.rect, *model_.row(index.row()), option), position));
}

bool SuggestedStationDelegate::isButton(PartNumber part) const
{
    const auto rowPart = static_cast<Part>(part);
    // Only the checkbox and the preview count as buttons; the note, Added and the summary do not.
    return rowPart == Part::checkbox || rowPart == Part::preview;
}

void SuggestedStationDelegate::click(PartNumber part, const QStyleOptionViewItem&, const QModelIndex& index)
{
    const auto row = model_.row(index.row());
    // Clicks on any other part are ignored.
    if (static_cast<Part>(part) == Part::checkbox)
        toggleSelection(*row);
    else if (static_cast<Part>(part) == Part::preview)
        togglePreview(*row);
}

std::string SuggestedStationDelegate::toolTipOf(PartNumber part, const QModelIndex& index) const
{
    return toolTip(static_cast<Part>(part), *model_.row(index.row()));
}

}  // namespace tovalune::stations
