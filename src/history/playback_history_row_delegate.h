#pragma once

// Draws history entries as list rows (artwork, titles, caption, heart, "Open Track"
// button, time) and acts on them by mouse and keyboard: the heart toggles the song's
// favourite state, the button and the context menu open the song in a music service.
// One delegate paints every row, so long lists stay fast. Rows without an entry are
// drawn as plain items. Main thread only.

#include <QFont>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/playback_history_row.h"
#include "library/played_track.h"
#include "net/url.h"
#include "platform/desktop/url_opener.h"
#include "platform/desktop/window_alert_presenter.h"

class QAbstractItemView;
class QMenu;


namespace tovalune {

class TrackArtworkTiles;

// Opens a song link; the answer, later, is false when it could not be opened.
using OpenTrackURL = std::function<void(const net::Url&, platform::UrlOpener::Completion)>;

struct PlaybackHistoryRowActions {
  OpenTrackURL openTrackURL;
  std::function<void(const std::shared_ptr<PlayedTrack>&)> toggleFavorite;
};

class PlaybackHistoryRowDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  PlaybackHistoryRowDelegate(TrackArtworkTiles& tiles, platform::WindowAlertPresenter& alerts,
                             PlaybackHistoryRowActions actions, QObject* parent = nullptr);
  ~PlaybackHistoryRowDelegate() override;

  void setShowsStation(bool shows) { showsStation_ = shows; }
  void setShowsDevice(bool shows) { showsDevice_ = shows; }

  // Hooks the view's context menu (mouse, the menu key and Shift+F10) and repaints it
  // when artwork arrives.
  void attach(QAbstractItemView& view);

  // The row's context menu; null when it would be empty.
  std::unique_ptr<QMenu> makeContextMenu(const QModelIndex& index, QWidget* parent) const;
  // The "Open Track" menu; null when the song cannot be opened.
  std::unique_ptr<QMenu> makeOpenMenu(const QModelIndex& index, QWidget* parent) const;
  // Where the heart and the "Open Track" button of a row are, in the view's viewport.
  QRect heartArea(const QAbstractItemView& view, const QModelIndex& index) const;
  QRect openArea(const QAbstractItemView& view, const QModelIndex& index) const;
  // The menu shown last, while it exists.
  QMenu* shownMenu() const { return shownMenu_.get(); }
  void showContextMenu(const QModelIndex& index, const QPoint& globalPosition);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Geometry;
  Geometry geometry(const QStyleOptionViewItem& option, const PlayedTrack& entry) const;
  void open(const PlaybackHistoryRow::OpenItem& item, QWidget* window) const;
  void addOpenItems(QMenu& menu, const std::shared_ptr<PlayedTrack>& entry) const;
  void showMenu(std::unique_ptr<QMenu> menu, const QPoint& globalPosition);

  TrackArtworkTiles& tiles_;
  platform::WindowAlertPresenter& alerts_;
  // The failed-open warning; the delegate's window may show one at a time.
  mutable std::unique_ptr<platform::OpenWindowAlert> openFailure_;
  // Every entry row has the same height for a font; a long list asks for it per row.
  mutable std::optional<std::pair<QFont, int>> entryRowHeight_;
  // A day header is one line of text: its height depends on the font alone, and the view
  // asks for every row's height each time the rows are replaced.
  mutable std::optional<std::pair<QFont, int>> dayHeaderHeight_;
  PlaybackHistoryRowActions actions_;
  bool showsStation_ = true;
  bool showsDevice_ = false;
  std::unique_ptr<QMenu> shownMenu_;
};

}  // namespace tovalune
