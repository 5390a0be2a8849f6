#include "stations/suggested_station_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "library/radio_station.h"
#include "platform/desktop/plain_text_tool_tip.h"
#include "stations/directory_station_summary.h"
#include "stations/list_row_painting.h"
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
    : QStyledItemDelegate(&view), model_(model), actions_(std::move(actions)), view_(view)
{
}

SuggestedStationDelegate::Layout SuggestedStationDelegate::layoutOf(const QRect& rowRect,
                                                                    const SuggestedStationRow& row,
                                                                    const QStyleOptionViewItem& option)
{
    const QRect inner = rowRect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    const auto centred = [&](int left, QSize size) {
        return QRect(left, inner.top() + (inner.height() - size.height()) / 2, size.width(), size.height());
    };
    Layout layout;
    layout.checkbox = centred(inner.left(), QSize(kCheckboxSize, kCheckboxSize));
    int right = inner.right() + 1;
    if (row.configuredStation) {
        const QSize size(QFontMetrics(option.font).horizontalAdvance(tr("Added")), QFontMetrics(option.font).height());
        layout.added = centred(right - size.width(), size);
        right = layout.added.left() - kSpacing;
    }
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
    layout.summary = QRect(summaryLeft, inner.top(), std::max(0, right - summaryLeft), inner.height());
    return layout;
}

std::string SuggestedStationDelegate::toolTip(Part part, const SuggestedStationRow& row)
{
    switch (part) {
    case Part::note:
        return "This station publishes no titles; with Shazam identification on, Tovalune names the songs itself.";
    case Part::added:
        if (row.configuredStation)
            return "Already added as " + row.configuredStation->name();
        break;
    case Part::preview:
        return row.isPreviewing ? "Stop" : "Preview";
    case Part::checkbox:
    case Part::summary:
    case Part::none:
        break;
    }
    return row.station.url.toString();
}

SuggestedStationDelegate::Part SuggestedStationDelegate::partAt(const Layout& layout, const QPoint& position)
{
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
    return QSize(option.rect.width(), DirectoryStationSummary::rowHeight(option));
}

void SuggestedStationDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const auto row = model_.row(index.row());
    if (!row)
        return;
    paintRowBackground(*painter, option);
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();

    const Layout layout = layoutOf(option.rect, *row, option);
    QStyleOptionButton checkbox;
    checkbox.rect = layout.checkbox;
    checkbox.palette = option.palette;
    checkbox.state = (row->isSelected ? QStyle::State_On : QStyle::State_Off);
    if (!row->configuredStation)
        checkbox.state |= QStyle::State_Enabled;
    if (option.state.testFlag(QStyle::State_HasFocus))
        checkbox.state |= QStyle::State_HasFocus;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &checkbox, painter, option.widget);

    const RadioBrowserStation record = row->station.directoryRecord();
    DirectoryStationSummary{record, 1}.paint(*painter, layout.summary, option, index, view_);

    painter->save();
    painter->setPen(secondaryText(option));
    if (!layout.note.isEmpty()) {
        painter->setFont(captionFont(option.font));
        painter->drawText(layout.note, Qt::AlignCenter | Qt::TextSingleLine, tr("No song titles"));
    }
    if (!layout.added.isEmpty()) {
        painter->setFont(option.font);
        painter->drawText(layout.added, Qt::AlignCenter | Qt::TextSingleLine, tr("Added"));
    }
    painter->restore();
    RowButton preview = previewButton(row->isPreviewing);
    preview.pressed = pressedIndex_ == index && pressedPart_ == Part::preview;
    paintRowButton(*painter, layout.preview, preview, option);
}

void SuggestedStationDelegate::toggleSelection(const SuggestedStationRow& row)
{
    if (!row.configuredStation && actions_.setSelected)
        actions_.setSelected(row.station, !row.isSelected);
}

void SuggestedStationDelegate::togglePreview(const SuggestedStationRow& row)
{
    if (actions_.togglePreview)
        actions_.togglePreview(row.station);
}

bool SuggestedStationDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                           const QModelIndex& index)
{
    const auto row = model_.row(index.row());
    if (!row)
        return false;
    const bool isPress = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (!isPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Layout layout = layoutOf(option.rect, *row, option);
    const Part part = partAt(layout, mouse->position().toPoint());
    const bool acts = part == Part::checkbox || part == Part::preview;
    if (isPress) {
        pressedPart_ = part;
        pressedIndex_ = index;
        view_.viewport()->update(option.rect);
        return acts;
    }
    const bool samePart = part == pressedPart_ && pressedIndex_ == index;
    pressedPart_ = Part::none;
    pressedIndex_ = QPersistentModelIndex();
    view_.viewport()->update(option.rect);
    if (!samePart || !acts)
        return false;
    if (part == Part::checkbox)
        toggleSelection(*row);
    else
        togglePreview(*row);
    return true;
}

bool SuggestedStationDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                         const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto row = model_.row(index.row());
    if (!row || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::string tip = toolTip(partAt(layoutOf(option.rect, *row, option), event->pos()), *row);
    QToolTip::showText(event->globalPos(), platform::plainTextToolTip(QString::fromStdString(tip)), view);
    return true;
}

}  // namespace tovalune::stations
