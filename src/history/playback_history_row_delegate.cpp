/*
 * Paints each row of the history list and handles its clicks, tool tips and menus. Day header rows
 * get dimmed semibold text. Entry rows get artwork, title lines, caption, heart, open button and
 * time, all placed by geometry(). paint, editorEvent and helpEvent each recompute that layout from
 * the row rectangle, so drawing and hit testing agree. Row content comes from PlaybackHistoryRow
 * values, and favourite toggling and URL opening go through the actions handed in. attach()
 * connects a view's context-menu requests and menu keys, and repaints it when an artwork tile
 * changes.
 */
#include "history/playback_history_row_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <chrono>

#include "history/history_row_roles.h"
#include "history/history_symbols.h"
#include "history/track_artwork_tiles.h"
#include "platform/desktop/plain_text_tool_tip.h"
#include "platform/desktop/window_warning.h"
#include "recognition/artwork/station_logo_painting.h"
#include "recognition/destinations/apple_music_storefront.h"

namespace tovalune {

namespace {

namespace row = PlaybackHistoryRow;

// Points, as laid out: 3 above and below, 12 between the items.
constexpr int kVerticalPadding = 3;
// Header rows get this above and below their text, so sizeHint adds twice this value.
constexpr int kHeaderPadding = 6;
constexpr int kHorizontalPadding = 8;
constexpr int kSpacing = 12;
constexpr int kLineSpacing = 3;
constexpr int kCaptionSpacing = 6;
constexpr double kArtworkSize = 44;
constexpr double kArtworkCornerRadius = 6;
constexpr int kButtonSize = 22;
constexpr int kRowSymbolSize = 16;
constexpr double kCaptionScale = 0.85;
// Label colour strength of the quaternary style.
constexpr double kQuaternaryOpacity = 0.22;
// The favourite heart's colour, used whether or not the row is selected.
const QColor kPink(255, 45, 85);

// Empty for rows whose entry role holds no entry; paint then draws a day header or a plain item
// instead.
std::shared_ptr<PlayedTrack> entryAt(const QModelIndex& index) {
  return index.data(HistoryRowRole::entry).value<std::shared_ptr<PlayedTrack>>();
}

QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(colour.alphaF() * opacity);
  return colour;
}

bool isSelected(const QStyleOptionViewItem& option) { return option.state.testFlag(QStyle::State_Selected); }

// Selected rows draw in the highlighted text colour, others in the normal text colour.
QColor labelColour(const QStyleOptionViewItem& option) {
  return option.palette.color(isSelected(option) ? QPalette::HighlightedText : QPalette::Text);
}

// Dimmed text and symbols would sink into the selection: there they take its text colour.
QColor secondaryColour(const QStyleOptionViewItem& option) {
  return isSelected(option) ? labelColour(option) : withOpacity(labelColour(option), kSecondaryOpacity);
}

QFont titleFont(const QFont& base) {
  QFont font = base;
  font.setWeight(QFont::Medium);
  return font;
}

QFont captionFont(const QFont& base) {
  QFont font = base;
  font.setPointSizeF(base.pointSizeF() * kCaptionScale);
  return font;
}

// QDateTime without a zone uses local time; only the time of day is shown, in the locale's short
// format.
QString timeText(const PlayedTrack& entry) {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(entry.firstHeardAt().time_since_epoch()).count();
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).time(), QLocale::ShortFormat);
}

// The storefront is looked up from the locale name, so it follows the current default QLocale.
std::optional<std::string> currentStorefront() {
  return recognition::appleMusicStorefront(QLocale().name().toStdString());
}

// Section headers cannot be selected or focused, yet read as normal text.
void paintDayHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
  // Save and restore keep the header's font and pen from leaking into later painting.
  painter.save();
  QFont font = option.font;
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  // Uses the Active group's text colour regardless of selection or window activity.
  painter.setPen(withOpacity(option.palette.color(QPalette::Active, QPalette::Text), kSecondaryOpacity));
  painter.drawText(option.rect.adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0),
                   Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
  painter.restore();
}

// Builds an option from the view alone for heartArea and openArea, which have no paint-time
// option; geometry reads its rect and font.
QStyleOptionViewItem viewOption(const QAbstractItemView& view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.rect = view.visualRect(index);
  option.widget = &view;
  return option;
}

}  // namespace

// Rectangles of one entry row's parts, in the same coordinates as the option's rect; caption stays
// empty when the row has no caption.
struct PlaybackHistoryRowDelegate::Geometry {
  QRectF artwork;
  QRect text;
  QRect caption;
  QRect heart;
  QRect open;
  QRect time;
};

// Keeps tiles and alerts by reference, so both must outlive the delegate.
PlaybackHistoryRowDelegate::PlaybackHistoryRowDelegate(TrackArtworkTiles& tiles, platform::WindowAlertPresenter& alerts,
                                                       PlaybackHistoryRowActions actions, QObject* parent)
    : QStyledItemDelegate(parent), tiles_(tiles), alerts_(alerts), actions_(std::move(actions)) {}

PlaybackHistoryRowDelegate::~PlaybackHistoryRowDelegate() = default;

void PlaybackHistoryRowDelegate::attach(QAbstractItemView& view) {
  view.setContextMenuPolicy(Qt::CustomContextMenu);
  view.installEventFilter(this);
  // The position arrives in viewport coordinates, hence indexAt and the mapping through the
  // viewport.
  connect(&view, &QWidget::customContextMenuRequested, this, [this, &view](const QPoint& position) {
    showContextMenu(view.indexAt(position), view.viewport()->mapToGlobal(position));
  });
  // Tiles can change after a row was painted; the whole viewport is repainted so the new artwork
  // shows.
  connect(&tiles_, &TrackArtworkTiles::tileChanged, &view, [&view] { view.viewport()->update(); });
}

// The Menu key and Shift+F10 open the context menu at the centre of the current row and are
// consumed even when no menu can be built, for example with no valid current index.
bool PlaybackHistoryRowDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool menuKey = key->key() == Qt::Key_Menu ||
                         (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (menuKey && view) {
      const QModelIndex current = view->currentIndex();
      const QRect rect = view->visualRect(current);
      showContextMenu(current, view->viewport()->mapToGlobal(rect.center()));
      return true;
    }
  }
  // The view is no editor: the base class would ask it to commit and close when it loses focus.
  return QObject::eventFilter(watched, event);
}

// Lays the row out from the right: the time column at the right edge, the open button 12 points
// left of it, the heart 6 points left of that, and the text block between the artwork and the
// heart, centred vertically.
PlaybackHistoryRowDelegate::Geometry PlaybackHistoryRowDelegate::geometry(const QStyleOptionViewItem& option,
                                                                          const PlayedTrack& entry) const {
  const QRect content = option.rect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding,
                                             -kVerticalPadding);
  Geometry g;
  g.artwork = QRectF(content.left(), content.center().y() - kArtworkSize / 2 + 0.5, kArtworkSize, kArtworkSize);
  // Buttons line up from row to row: the time column is as wide as the widest time.
  const QFontMetrics metrics(option.font);
  // For example, an entry at 9:05 still gets the width of the 22:58 sample, so columns match
  // across rows.
  const int timeWidth = std::max(metrics.horizontalAdvance(timeText(entry)),
                                 metrics.horizontalAdvance(QLocale().toString(QTime(22, 58), QLocale::ShortFormat)));
  // The +1 accounts for QRect::right() being left + width − 1, so the column ends exactly at
  // content.right().
  g.time = QRect(content.right() - timeWidth + 1, content.top(), timeWidth, content.height());
  const int buttonTop = content.center().y() - kButtonSize / 2 + 1;
  g.open = QRect(g.time.left() - kSpacing - kButtonSize, buttonTop, kButtonSize, kButtonSize);
  g.heart = QRect(g.open.left() - kSpacing / 2 - kButtonSize, buttonTop, kButtonSize, kButtonSize);
  const int textLeft = static_cast<int>(g.artwork.right()) + kSpacing;
  const int textRight = g.heart.left() - kSpacing;

  const QFontMetrics titleMetrics(titleFont(option.font));
  const QFontMetrics captionMetrics(captionFont(option.font));
  const auto lines = row::titleLines(entry);
  const bool hasCaption = row::caption(entry, showsStation_, showsDevice_).has_value();
  // With an artist and a caption, title height 16 and caption height 13, the block is 16 × 2 + 3 +
  // 3 + 13 = 51; with a title only, it is 16.
  int height = titleMetrics.height() * (lines.artist ? 2 : 1) + (lines.artist ? kLineSpacing : 0);
  if (hasCaption) height += kLineSpacing + captionMetrics.height();
  // The width is clamped at 0 when a narrow row puts the heart left of the text start.
  g.text = QRect(textLeft, content.center().y() - height / 2 + 1, std::max(0, textRight - textLeft), height);
  if (hasCaption) {
    // The caption sits at the bottom of the text block, below the title lines.
    g.caption = QRect(g.text.left(), g.text.bottom() - captionMetrics.height() + 1, g.text.width(),
                      captionMetrics.height());
  }
  return g;
}

// An empty rectangle for rows without an entry contains no point, so callers' hit tests fail
// there.
QRect PlaybackHistoryRowDelegate::heartArea(const QAbstractItemView& view, const QModelIndex& index) const {
  const auto entry = entryAt(index);
  return entry ? geometry(viewOption(view, index), *entry).heart : QRect();
}

QRect PlaybackHistoryRowDelegate::openArea(const QAbstractItemView& view, const QModelIndex& index) const {
  const auto entry = entryAt(index);
  return entry ? geometry(viewOption(view, index), *entry).open : QRect();
}

QSize PlaybackHistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Falls back to width 400 when the option has no width yet.
  const int width = option.rect.width() > 0 ? option.rect.width() : 400;
  if (index.data(HistoryRowRole::dayHeader).toBool()) {
    // Header height is cached per font and recomputed only when the font changes.
    if (!dayHeaderHeight_ || dayHeaderHeight_->first != option.font) {
      dayHeaderHeight_.emplace(option.font, QStyledItemDelegate::sizeHint(option, index).height() + 2 * kHeaderPadding);
    }
    return {width, dayHeaderHeight_->second};
  }
  if (!index.data(HistoryRowRole::entry).isValid()) return QStyledItemDelegate::sizeHint(option, index);
  if (!entryRowHeight_ || entryRowHeight_->first != option.font) {
    const QFontMetrics titleMetrics(titleFont(option.font));
    const QFontMetrics captionMetrics(captionFont(option.font));
    // Every entry row gets the height for two title lines and a caption, even when it shows fewer.
    // With title 16 and caption 13, the text needs 2 × 16 + 13 + 6 = 51, so the row is max(44, 51)
    // + 6 = 57.
    const int textHeight = 2 * titleMetrics.height() + captionMetrics.height() + 2 * kLineSpacing;
    entryRowHeight_.emplace(option.font, std::max(static_cast<int>(kArtworkSize), textHeight) + 2 * kVerticalPadding);
  }
  return {width, entryRowHeight_->second};
}

void PlaybackHistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  const auto entry = entryAt(index);
  if (!entry) {
    if (index.data(HistoryRowRole::dayHeader).toBool()) {
      paintDayHeader(*painter, option, index);
    } else {
      QStyledItemDelegate::paint(painter, option, index);
    }
    return;
  }
  // The row's background and selection, without text.
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  background.text.clear();
  background.icon = {};
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

  const bool isFavorite = index.data(HistoryRowRole::isFavorite).toBool();
  const Geometry g = geometry(option, *entry);
  const QColor label = labelColour(option);
  const QColor secondary = secondaryColour(option);
  // The device pixel ratio, or 1 without a paint device, goes to the tiles.
  const double scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

  // Each tile is identified by the entry's persistent model ID and carries its artwork and favicon
  // URLs and display title.
  tiles_.paint(*painter, g.artwork,
               TrackArtworkTile{entry->persistentModelID(), entry->artworkURL(), entry->stationFaviconURL(),
                                entry->displayTitle(), kArtworkSize, kArtworkCornerRadius},
               scale, TileColours{recognition::colorSchemeOfWindow(option.palette.color(QPalette::Window)), label});

  painter->save();
  const auto lines = row::titleLines(*entry);
  const QFont title = titleFont(option.font);
  const QFontMetrics titleMetrics(title);
  QRect line(g.text.left(), g.text.top(), g.text.width(), titleMetrics.height());
  painter->setFont(title);
  painter->setPen(label);
  painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(QString::fromStdString(lines.title), Qt::ElideRight, line.width()));
  if (lines.artist) {
    line.translate(0, titleMetrics.height() + kLineSpacing);
    painter->setFont(option.font);
    painter->setPen(secondary);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(option.font)
                          .elidedText(QString::fromStdString(*lines.artist), Qt::ElideRight, line.width()));
  }
  if (const auto caption = row::caption(*entry, showsStation_, showsDevice_)) {
    const QFont font = captionFont(option.font);
    const QFontMetrics metrics(font);
    painter->setFont(font);
    painter->setPen(secondary);
    // Parts are laid left to right, each elided to the room left; once no room remains the rest
    // are dropped, so a long station name can hide the device name.
    int x = g.caption.left();
    for (const auto& part : caption->parts) {
      const int room = g.caption.right() - x;
      if (room <= 0) break;
      const QString text = metrics.elidedText(QString::fromStdString(part), Qt::ElideRight, room);
      painter->drawText(QRect(x, g.caption.top(), room, g.caption.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
      // Advances by the drawn, possibly elided width plus the caption spacing.
      x += metrics.horizontalAdvance(text) + kCaptionSpacing;
    }
  }

  const auto heart = row::heart(*entry, isFavorite);
  // Pink for a favourite, the secondary colour for an identified song, and 22 percent of the label
  // colour for a disabled heart.
  const QColor heartColour = heart.style == row::SymbolStyle::pink        ? kPink
                             : heart.style == row::SymbolStyle::secondary ? secondary
                                                                          : withOpacity(label, kQuaternaryOpacity);
  const QRectF symbolBox(0, 0, kRowSymbolSize, kRowSymbolSize);
  paintSymbol(*painter, symbolBox.translated(QRectF(g.heart).center() - symbolBox.center()), heart.symbol,
              heartColour);
  // The open symbol is dimmed exactly when the open menu would be empty, using the same items.
  const bool canOpen = !row::openMenuItems(*entry, currentStorefront()).empty();
  paintSymbol(*painter, symbolBox.translated(QRectF(g.open).center() - symbolBox.center()), "arrow.up.forward.app",
              canOpen ? secondary : withOpacity(label, kQuaternaryOpacity));

  painter->setFont(option.font);
  painter->setPen(secondary);
  painter->drawText(g.time, Qt::AlignRight | Qt::AlignVCenter, timeText(*entry));
  painter->restore();
}

bool PlaybackHistoryRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                             const QStyleOptionViewItem& option, const QModelIndex& index) {
  const auto entry = entryAt(index);
  // Rows without an entry and events other than a release go to the base class.
  if (!entry || event->type() != QEvent::MouseButtonRelease) {
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // Releases of other buttons on entry rows return false without the base class.
  if (mouse->button() != Qt::LeftButton) return false;
  const Geometry g = geometry(option, *entry);
  const QPoint position = mouse->position().toPoint();
  // The release counts as handled even when the heart is disabled or no toggle action is set.
  if (g.heart.contains(position)) {
    if (row::heart(*entry, index.data(HistoryRowRole::isFavorite).toBool()).isEnabled && actions_.toggleFavorite) {
      actions_.toggleFavorite(entry);
    }
    return true;
  }
  if (g.open.contains(position)) {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The menu is parented to the view and opens at the button's bottom-left corner.
    if (auto menu = makeOpenMenu(index, const_cast<QWidget*>(option.widget)); menu && view) {
      showMenu(std::move(menu), view->viewport()->mapToGlobal(g.open.bottomLeft()));
    }
    return true;
  }
  // A release elsewhere in the row is left to the view.
  return false;
}

bool PlaybackHistoryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                           const QStyleOptionViewItem& option, const QModelIndex& index) {
  const auto entry = entryAt(index);
  // Only tool tip events on entry rows are handled here.
  if (!entry || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  const Geometry g = geometry(option, *entry);
  // The display title is the default tip; the heart, the open button or a caption with an
  // announced title replace it, according to the pointer position.
  std::string text = entry->displayTitle();
  if (g.heart.contains(event->pos())) {
    text = row::heart(*entry, index.data(HistoryRowRole::isFavorite).toBool()).help;
  } else if (g.open.contains(event->pos())) {
    text = row::openTrackHelp(!row::openMenuItems(*entry, currentStorefront()).empty());
  } else if (g.caption.contains(event->pos())) {
    if (const auto caption = row::caption(*entry, showsStation_, showsDevice_); caption && !caption->toolTip.empty()) {
      text = caption->toolTip;
    }
  }
  QToolTip::showText(event->globalPos(), platform::plainTextToolTip(QString::fromStdString(text)), view);
  return true;
}

void PlaybackHistoryRowDelegate::addOpenItems(QMenu& menu, const std::shared_ptr<PlayedTrack>& entry) const {
  const QColor colour = menu.palette().color(QPalette::Text);
  for (auto& item : row::openMenuItems(*entry, currentStorefront())) {
    QAction* action = menu.addAction(symbolIcon(item.symbol, colour), QString::fromStdString(item.label));
    action->setStatusTip(QString::fromStdString(item.hint));
    action->setToolTip(QString::fromStdString(item.hint));
    // A failed open warns over the window the menu belongs to.
    QPointer<QWidget> window = menu.parentWidget() ? menu.parentWidget()->window() : nullptr;
    // The item is captured by value, so the action keeps its URL and service name after the item
    // list is gone.
    connect(action, &QAction::triggered, this, [this, item, window] { open(item, window); });
  }
}

std::unique_ptr<QMenu> PlaybackHistoryRowDelegate::makeOpenMenu(const QModelIndex& index, QWidget* parent) const {
  const auto entry = entryAt(index);
  if (!entry) return nullptr;
  // The menu is parented to the given widget, but the returned unique_ptr owns it.
  auto menu = std::make_unique<QMenu>(parent);
  menu->setObjectName("openTrackMenu");
  addOpenItems(*menu, entry);
  // No menu when the entry offers no music-service item.
  if (menu->isEmpty()) return nullptr;
  return menu;
}

// The favourite toggle comes first, with a separator, then the open items; there is no menu when
// neither exists.
std::unique_ptr<QMenu> PlaybackHistoryRowDelegate::makeContextMenu(const QModelIndex& index, QWidget* parent) const {
  const auto entry = entryAt(index);
  if (!entry) return nullptr;
  auto menu = std::make_unique<QMenu>(parent);
  menu->setObjectName("historyRowMenu");
  const bool isFavorite = index.data(HistoryRowRole::isFavorite).toBool();
  if (const auto command = row::favoriteCommand(*entry, isFavorite)) {
    const QColor colour = menu->palette().color(QPalette::Text);
    QAction* action = menu->addAction(symbolIcon(command->symbol, colour), QString::fromStdString(command->label));
    // The lambda holds its own shared pointer to the entry, so the toggle acts on the entry the
    // menu was built for.
    connect(action, &QAction::triggered, this, [this, entry] {
      if (actions_.toggleFavorite) actions_.toggleFavorite(entry);
    });
    menu->addSeparator();
  }
  addOpenItems(*menu, entry);
  if (menu->isEmpty()) return nullptr;
  return menu;
}

void PlaybackHistoryRowDelegate::showContextMenu(const QModelIndex& index, const QPoint& globalPosition) {
  // The delegate's parent serves as the menu's parent widget; if it is not a widget, the menu has
  // none.
  auto* view = qobject_cast<QWidget*>(parent());
  if (auto menu = makeContextMenu(index, view)) showMenu(std::move(menu), globalPosition);
}

void PlaybackHistoryRowDelegate::showMenu(std::unique_ptr<QMenu> menu, const QPoint& globalPosition) {
  // Holding the menu in shownMenu_ keeps it alive while popup shows it without blocking; showing
  // another menu replaces and destroys the previous one.
  shownMenu_ = std::move(menu);
  shownMenu_->popup(globalPosition);
}

void PlaybackHistoryRowDelegate::open(const PlaybackHistoryRow::OpenItem& item, QWidget* window) const {
  // The answer comes later: the window or the list may be gone by then.
  auto warn = [delegate = QPointer<const PlaybackHistoryRowDelegate>(this), window = QPointer<QWidget>(window),
               service = item.service] {
    if (!delegate || !window) return;
    platform::openWindowWarning(delegate->alerts_, *window, row::kOpenFailureTitle, row::openFailureMessage(service),
                                delegate->openFailure_);
  };
  // Without an openTrackURL action the warning shows at once; otherwise it shows only when the
  // callback reports false.
  if (!actions_.openTrackURL) return warn();
  actions_.openTrackURL(item.url, [warn = std::move(warn)](bool opened) {
    if (!opened) warn();
  });
}

}  // namespace tovalune
