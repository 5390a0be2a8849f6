/*
 * Paints and handles one station row on top of PaintedRowDelegate. Each method recomputes a
 * StationRowLayout from the row rectangle and whether the station has a warning, so painting,
 * hit-testing and menu placement agree on where each part is. partAt maps a point to a Part, which
 * the base receives as a PartNumber and passes back to click and toolTipOf; isButton tells the
 * base which parts count as buttons. Row flags are read from the model on every call, and changes
 * go out through the StationRowActions given at construction.
 */
#include "stations/station_row_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyle>

#include "library/radio_station.h"
#include "stations/list_row_painting.h"
#include "stations/logo_tile_painting.h"
#include "stations/station_row_content.h"
#include "stations/station_row_menus.h"
#include "stations/station_symbols.h"

namespace tovalune::stations {
namespace {

constexpr int kLineSpacing = 3;
constexpr int kIndicatorSpacing = 6;
constexpr int kPlayingIndicatorSize = 14;
constexpr double kRowTertiaryOpacity = 0.35;
constexpr double kDisabledOpacity = 0.3;

// The pixmap is sized from the rectangle's width and drawn at its top-left; the opacity is saved
// and restored so it does not affect later drawing.
void drawSymbol(QPainter& painter, const QRect& rect, std::string_view name, const QColor& colour, double opacity = 1)
{
    const QPixmap pixmap = symbolPixmap(name, rect.width(), colour, painter.device()->devicePixelRatioF());
    painter.save();
    painter.setOpacity(opacity);
    painter.drawPixmap(rect.topLeft(), pixmap);
    painter.restore();
}

}  // namespace

StationRowDelegate::StationRowDelegate(StationListModel& model, StationRowActions actions, QAbstractItemView& view)
    : PaintedRowDelegate(view, DoubleClicks::ignore), model_(model), actions_(std::move(actions))
{
}

StationRowDelegate::~StationRowDelegate() = default;

StationRowDelegate::Part StationRowDelegate::partAt(const QRect& rowRect, const RadioStation& station,
                                                    const QPoint& position)
{
    // The layout shifts when a warning is shown, so the warning must be tested the same way here
    // as in paintRow, or clicks would land on the wrong part.
    const StationRowLayout layout = StationRowLayout::of(rowRect, stationWarning(station).has_value());
    const std::pair<const QRect*, Part> parts[] = {
        {&layout.handle, Part::handle},     {&layout.logo, Part::logo},         {&layout.details, Part::details},
        {&layout.warning, Part::warning},   {&layout.checkbox, Part::checkbox}, {&layout.playStop, Part::playStop},
        {&layout.menu, Part::menu},
    };
    // The rectangles are tried in the listed order and the first that contains the point wins; a
    // point in none of them is Part::none.
    for (const auto& [rect, part] : parts) {
        if (rect->contains(position))
            return part;
    }
    return Part::none;
}

std::string StationRowDelegate::toolTip(Part part, const RadioStation& station, const StationRowFlags& flags)
{
    switch (part) {
    case Part::handle:
        return flags.canReorder ? "Drag to reorder" : "Reordering is unavailable while searching";
    case Part::warning:
        // Empty when the station has no warning.
        return stationWarning(station).value_or("");
    case Part::checkbox:
        return station.isEnabled() ? "Shown in the menu" : "Hidden from the menu";
    case Part::playStop:
        return (flags.isCurrentStation ? "Stop " : "Play ") + station.name();
    case Part::menu:
        return "Station Actions";
    case Part::details:
        // Only the current station's details get a status tip: "Playing" when flags.isPlaying,
        // else "Connecting or buffering".
        if (flags.isCurrentStation)
            return flags.isPlaying ? "Playing" : "Connecting or buffering";
        return {};
    case Part::logo:
    case Part::none:
        return {};
    }
    return {};
}

QSize StationRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Every row has the same fixed height; the width follows the view.
    return QSize(option.rect.width(), StationRowLayout::kRowHeight);
}

// paintRow, partAt, click and toolTipOf dereference the model's station without a null check, so
// they need this to hold for the index.
bool StationRowDelegate::hasRow(const QModelIndex& index) const { return model_.station(index) != nullptr; }

void StationRowDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const auto station = model_.station(index);
    const QWidget* widget = option.widget;
    // Falls back to the application style when the option carries no widget.
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

    const StationRowFlags flags = model_.flags(*station);
    const std::optional<std::string> warning = stationWarning(*station);
    const StationRowLayout layout = StationRowLayout::of(option.rect, warning.has_value());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Opacity 0 hides the handle while reordering is off, but its rectangle stays in the layout
    // and still gets its tool tip.
    drawSymbol(painter, layout.handle, "line.3.horizontal", rowTextColour(option, false),
               flags.canReorder ? kRowTertiaryOpacity : 0);
    paintLogo(painter, layout.logo, *station, index, option);

    // Name with the playing indicator, then the two details lines.
    QFont nameFont = option.font;
    nameFont.setWeight(QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics bodyMetrics(option.font);
    const QFont caption = captionFont(option.font);
    const QFontMetrics captionMetrics(caption);
    // The three lines and two gaps are centred in the details rectangle: heights 17, 16 and 13
    // with spacing 3 give 52, so in a 60-pixel area the text starts 4 pixels down.
    const int textHeight = nameMetrics.height() + bodyMetrics.height() + captionMetrics.height() + 2 * kLineSpacing;
    int y = layout.details.top() + (layout.details.height() - textHeight) / 2;
    // Room for the indicator is taken off before eliding the name, so the indicator always fits
    // after it; the width never goes below 0.
    const int indicatorRoom = flags.isCurrentStation ? kIndicatorSpacing + kPlayingIndicatorSize : 0;
    const QString name = nameMetrics.elidedText(QString::fromStdString(station->name()), Qt::ElideRight,
                                                std::max(0, layout.details.width() - indicatorRoom));
    painter.setFont(nameFont);
    painter.setPen(rowTextColour(option, false));
    // The name rectangle is only as wide as the elided text, so the indicator sits right after the
    // name rather than at the right edge.
    const QRect nameRect(layout.details.left(), y, nameMetrics.horizontalAdvance(name), nameMetrics.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (flags.isCurrentStation) {
        const QRect indicator(nameRect.right() + 1 + kIndicatorSpacing,
                              nameRect.top() + (nameRect.height() - kPlayingIndicatorSize) / 2, kPlayingIndicatorSize,
                              kPlayingIndicatorSize);
        // Selected rows tint the indicator with the row text colour, other rows with the highlight
        // colour.
        const QColor tint = option.state.testFlag(QStyle::State_Selected) ? rowTextColour(option, false)
                                                                           : option.palette.color(QPalette::Highlight);
        // A speaker while audio plays, an hourglass while the player connects or buffers.
        drawSymbol(painter, indicator, flags.isPlaying ? "speaker.wave.2.fill" : "hourglass", tint);
    }
    y += nameMetrics.height() + kLineSpacing;
    painter.setFont(option.font);
    painter.setPen(rowTextColour(option, true));
    // The location line elides in the middle, keeping both ends of a long address visible.
    painter.drawText(QRect(layout.details.left(), y, layout.details.width(), bodyMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     bodyMetrics.elidedText(QString::fromStdString(stationLocationLine(*station)), Qt::ElideMiddle,
                                            layout.details.width()));
    y += bodyMetrics.height() + kLineSpacing;
    painter.setFont(caption);
    painter.drawText(QRect(layout.details.left(), y, layout.details.width(), captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     captionMetrics.elidedText(QString::fromStdString(stationTechnicalLine(*station)),
                                               Qt::ElideRight, layout.details.width()));

    if (warning)
        drawSymbol(painter, layout.warning, "exclamationmark.triangle.fill", warningColour());

    QStyleOptionButton checkbox;
    checkbox.rect = layout.checkbox;
    checkbox.palette = option.palette;
    // Always drawn enabled, checked by the station's menu flag.
    checkbox.state = QStyle::State_Enabled | (station->isEnabled() ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &checkbox, &painter, widget);

    const QRect playSymbol = layout.playStop.adjusted(4, 4, -4, -4);
    // Dimmed when the address is not playable, matching click, which then ignores the press.
    drawSymbol(painter, playSymbol, flags.isCurrentStation ? "stop.fill" : "play.fill", rowTextColour(option, false),
               station->hasPlayableStreamURL() ? 1 : kDisabledOpacity);
    drawSymbol(painter, layout.menu.adjusted(3, 3, -3, -3), "ellipsis.circle", rowTextColour(option, false));
    painter.restore();
}

void StationRowDelegate::paintLogo(QPainter& painter, const QRect& square, const RadioStation& station,
                                   const QModelIndex& index, const QStyleOptionViewItem& option) const
{
    paintLogoTile(painter, square,
                  LogoTile{station.faviconURL(), station.name(), StationRowLayout::kLogoSize,
                           StationRowLayout::kCornerRadius},
                  index, option, view());
}

// The base works in PartNumber; the cast goes through Part, and click and toolTipOf cast it back.
StationRowDelegate::PartNumber StationRowDelegate::partAt(const QStyleOptionViewItem& option,
                                                          const QModelIndex& index, const QPoint& position) const
{
    return static_cast<PartNumber>(partAt(option.rect, *model_.station(index), position));
}

bool StationRowDelegate::isButton(PartNumber part) const
{
    const auto rowPart = static_cast<Part>(part);
    return rowPart == Part::checkbox || rowPart == Part::playStop || rowPart == Part::menu;
}

void StationRowDelegate::click(PartNumber part, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto station = model_.station(index);
    switch (static_cast<Part>(part)) {
    case Part::details:
        if (actions_.open)
            actions_.open(station);
        break;
    case Part::checkbox:
        // The flag is flipped on the station in place, then saved through the window's action.
        station->setIsEnabled(!station->isEnabled());
        if (actions_.save)
            actions_.save();
        break;
    case Part::playStop:
        if (station->hasPlayableStreamURL() && actions_.playOrStop)
            actions_.playOrStop(station);
        break;
    case Part::menu: {
        const StationRowLayout layout = StationRowLayout::of(option.rect, stationWarning(*station).has_value());
        // Kept in openMenu_ while it is shown; the next menu click assigns a new one over it.
        openMenu_ = makeStationActionsMenu(station, model_.flags(*station), actions_, &view());
        // Popped up at the menu button's bottom-left corner, mapped from viewport to global
        // coordinates.
        openMenu_->popup(view().viewport()->mapToGlobal(layout.menu.bottomLeft()));
        break;
    }
    case Part::handle:
    case Part::logo:
    case Part::warning:
    case Part::none:
        break;
    }
}

std::string StationRowDelegate::toolTipOf(PartNumber part, const QModelIndex& index) const
{
    const auto station = model_.station(index);
    return toolTip(static_cast<Part>(part), *station, model_.flags(*station));
}

}  // namespace tovalune::stations
