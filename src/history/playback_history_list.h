#pragma once

// The History window's list: the entries of a selection, search and page limit in day
// sections, newest first, one row per entry, with "Show Older Plays" as the last row
// when the page is full. It keeps its store query current, reports when the fetched
// entries change, and selects and centres the entry a focus request asks for. It never
// writes to the store. Main thread only.
//
// The favourites selection shows the favourites the window hands over rather than a query
// of its own: the window keeps them current anyway, and fetching thousands of them again on
// every switch or keystroke took several frames.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "history/favorite_songs.h"
#include "history/playback_history_row_delegate.h"
#include "history/station_selection.h"
#include "library/live_query.h"
#include "platform/store/persistent_identifier.h"

class QStackedWidget;
class QTreeView;

namespace tovalune {

class HistoryEmptyState;
class HistoryListModel;
class MainThread;
class ModelContainer;
class PlaybackHistoryNavigation;
class TrackArtworkTiles;

struct PlaybackHistoryListState {
  StationSelection selection = StationSelection::all();
  std::string searchText;
  std::size_t limit = 300;
  bool showsStation = true;
  bool showsDevice = false;

  friend bool operator==(const PlaybackHistoryListState&, const PlaybackHistoryListState&) = default;
};

class PlaybackHistoryList final : public QWidget {
  Q_OBJECT

 public:
  struct Services {
    ModelContainer& container;
    PlaybackHistoryNavigation& navigation;
    MainThread& mainThread;
    TrackArtworkTiles& tiles;
    platform::WindowAlertPresenter& alerts;
    OpenTrackURL openTrackURL;
  };

  explicit PlaybackHistoryList(Services services, QWidget* parent = nullptr);
  ~PlaybackHistoryList() override;

  // A new selection, search or limit replaces the store query.
  void setState(const PlaybackHistoryListState& state);
  const PlaybackHistoryListState& state() const { return state_; }
  // The window's favourites: which rows show a filled heart, and the rows of the
  // favourites selection.
  void setFavoritedEntries(const PlayedTracks& favorites);

  const std::optional<platform::PersistentIdentifier>& selectedTrackID() const { return selectedTrackID_; }
  void setSelectedTrackID(std::optional<platform::PersistentIdentifier> id);

  const PlayedTracks& visibleTracks() const { return visibleTracks_; }
  bool showsOlderButton() const { return showsOlderButton_; }
  bool showsPlaceholder() const;
  QTreeView& view() { return *view_; }
  HistoryEmptyState& placeholder() { return *placeholder_; }
  PlaybackHistoryRowDelegate& delegate() { return *delegate_; }

 Q_SIGNALS:
  void showOlder();
  // The identifiers of the fetched entries changed (not at the first fetch).
  void rowsChanged();
  void toggleFavorite(const std::shared_ptr<PlayedTrack>& entry);
  void selectedTrackChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void replaceQuery();
  void queryAnswered();
  // The entries of the current selection before the page and the in-memory filter.
  const PlayedTracks& fetched() const;
  void rebuild();
  void handleFocusRequest();
  void selectRowOf(const std::optional<platform::PersistentIdentifier>& id);
  QModelIndex indexOf(const platform::PersistentIdentifier& id) const;

  Services services_;
  PlaybackHistoryListState state_;
  std::unique_ptr<LiveQuery<PlayedTrack>> query_;
  std::optional<std::vector<platform::PersistentIdentifier>> fetchedIDs_;
  std::set<std::string> favoriteKeys_;
  PlayedTracks favorites_;
  // One per song, newest first: made once per hand-over, not per keystroke.
  PlayedTracks uniqueFavorites_;
  PlayedTracks visibleTracks_;
  bool showsOlderButton_ = false;
  std::optional<platform::PersistentIdentifier> selectedTrackID_;
  bool hasAppeared_ = false;
  bool rebuilding_ = false;

  QStackedWidget* stack_;
  QTreeView* view_;
  HistoryListModel* model_;
  HistoryEmptyState* placeholder_;
  std::unique_ptr<PlaybackHistoryRowDelegate> delegate_;
};

}  // namespace tovalune
