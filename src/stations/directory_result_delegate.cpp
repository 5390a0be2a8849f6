#include "stations/directory_result_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "library/radio_station.h"
#include "platform/desktop/plain_text_tool_tip.h"
#include "stations/directory_station_summary.h"
#include "stations/list_row_painting.h"
#include "stations/station_symbols.h"

namespace tovalune::stations {

DirectoryResultDelegate::DirectoryResultDelegate(DirectoryResultModel& model, DirectoryRowActions actions,
                                                 QAbstractItemView& view)
    : QStyledItemDelegate(&view), model_(model), actions_(std::move(actions)), view_(view)
{
}

DirectoryResultDelegate::~DirectoryResultDelegate() = default;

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
    return previewButton(false);
}

RowButton DirectoryResultDelegate::addButton(const DirectoryRowState& row)
{
    const bool stored = storedStation(row) != nullptr;
    return RowButton{.text = stored ? tr("Added") : tr("Add"), .widestText = tr("Added"), .enabled = !stored,
                     .prominent = !stored};
}

DirectoryResultDelegate::Layout DirectoryResultDelegate::layoutOf(const QRect& rowRect, const DirectoryRowState& row,
                                                                  const QStyleOptionViewItem& option)
{
    const QRect inner = rowRect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    const auto centred = [&](int right, QSize size) {
        return QRect(right - size.width() + 1, inner.top() + (inner.height() - size.height()) / 2, size.width(),
                     size.height());
    };
    Layout layout;
    const QSize addSize = rowButtonSize(addButton(row), option);
    layout.streams = centred(inner.right(), QSize(kStreamsButtonWidth, addSize.height()));
    layout.add = centred(layout.streams.left() - kSpacing - 1, addSize);
    layout.previewControl = centred(layout.add.left() - kSpacing - 1, rowButtonSize(previewControlButton(row), option));
    layout.summary = QRect(inner.left(), inner.top(), std::max(0, layout.previewControl.left() - kSpacing - inner.left()),
                           inner.height());
    return layout;
}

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
        if (row.group.streams.size() >= 2)
            return "Other streams the directory lists for this station";
        return rowToolTip(row);
    case Part::warning:
        return "Directory check failed";
    case Part::summary:
    case Part::none:
        return rowToolTip(row);
    }
    return {};
}

DirectoryResultDelegate::Part DirectoryResultDelegate::partAt(const QRect& rowRect, const DirectoryRowState& row,
                                                              const QStyleOptionViewItem& option,
                                                              const QPoint& position) const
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
    return QSize(option.rect.width(), DirectoryStationSummary::rowHeight(option));
}

void DirectoryResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const auto row = model_.row(index.row());
    if (!row)
        return;
    paintRowBackground(*painter, option);

    const Layout layout = layoutOf(option.rect, *row, option);
    DirectoryStationSummary{row->group.station, row->group.streams.size()}.paint(*painter, layout.summary, option,
                                                                                 index, view_);
    const bool pressedHere = pressedIndex_ == index;
    RowButton preview = previewControlButton(*row);
    preview.pressed = pressedHere && pressedPart_ == Part::previewControl;
    paintRowButton(*painter, layout.previewControl, preview, option);
    RowButton add = addButton(*row);
    add.pressed = pressedHere && pressedPart_ == Part::add;
    paintRowButton(*painter, layout.add, add, option);
    if (row->group.streams.size() >= 2) {
        const int size = 14;
        const QRect symbol(layout.streams.center().x() - size / 2 + 1, layout.streams.center().y() - size / 2 + 1, size,
                           size);
        QColor colour = option.palette.color(option.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                           : QPalette::Text);
        painter->drawPixmap(symbol.topLeft(),
                            symbolPixmap("chevron.down", size, colour, painter->device()->devicePixelRatioF()));
    }
}

bool DirectoryResultDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                          const QModelIndex& index)
{
    const auto row = model_.row(index.row());
    if (!row)
        return false;
    const auto isButton = [](Part part) {
        return part == Part::previewControl || part == Part::add || part == Part::streams;
    };
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        pressedPart_ = partAt(option.rect, *row, option, mouse->position().toPoint());
        pressedIndex_ = index;
        view_.viewport()->update(option.rect);
        return isButton(pressedPart_);
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Part part = partAt(option.rect, *row, option, mouse->position().toPoint());
        const bool samePart = part == pressedPart_ && pressedIndex_ == index;
        pressedPart_ = Part::none;
        pressedIndex_ = QPersistentModelIndex();
        view_.viewport()->update(option.rect);
        if (mouse->button() != Qt::LeftButton || !samePart || !isButton(part))
            return false;
        const Layout layout = layoutOf(option.rect, *row, option);
        if (part == Part::previewControl)
            pressPreviewControl(*row);
        else if (part == Part::add)
            pressAdd(*row);
        else
            openStreamsMenu(*row, view_.viewport()->mapToGlobal(layout.streams.bottomLeft()));
        return true;
    }
    return false;
}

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
    if (storedStation(row) == nullptr && actions_.add)
        actions_.add(recordToAdd(row));
}

void DirectoryResultDelegate::openStreamsMenu(const DirectoryRowState& row, const QPoint& globalPosition)
{
    auto menu = makeStreamsMenu(row, &view_);
    if (!menu)
        return;
    openMenu_ = std::move(menu);
    openMenu_->popup(globalPosition);
}

std::unique_ptr<QMenu> DirectoryResultDelegate::makeStreamsMenu(const DirectoryRowState& row, QWidget* parent)
{
    if (row.group.streams.size() < 2)
        return nullptr;
    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(QStringLiteral("otherStreamsMenu"));
    for (std::size_t i = 1; i < row.group.streams.size(); ++i) {
        const RadioBrowserStation& stream = row.group.streams[i];
        // Menu titles are not mnemonics: a "&" in a label stays visible.
        QMenu* submenu = menu->addMenu(QString::fromStdString(streamLabel(row.group, stream)).replace('&', "&&"));
        connect(submenu->addAction(tr("Preview")), &QAction::triggered, this, [this, stream] {
            if (actions_.preview)
                actions_.preview(stream);
        });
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

bool DirectoryResultDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                        const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto row = model_.row(index.row());
    if (!row || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::string tip = toolTip(partAt(option.rect, *row, option, event->pos()), *row);
    if (tip.empty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), platform::plainTextToolTip(QString::fromStdString(tip)), view);
    return true;
}

}  // namespace tovalune::stations
