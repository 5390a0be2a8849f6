#pragma once

// The Playback History window's content: a sidebar (all stations, favourite songs, one
// station), the History list with its search, the toolbar ("Play in Apple Music",
// "Delete Playback History"), the deletion confirmation and the empty states. It loads
// the sidebar's stations off the main thread, toggles favourites, deletes a station's
// history and carries out focus requests. Main thread only.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/serial_queue.h"
#include "history/favorite_songs.h"
#include "history/playback_history_list.h"
#include "history/station_selection.h"
#include "library/live_query.h"

class QLineEdit;
class QListWidget;
class QMenu;
class QMessageBox;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace tovalune {

class FavoritesPlaylistAction;
class HistoryEmptyState;

class PlaybackHistoryView final : public QWidget {
  Q_OBJECT

 public:
  struct Services {
    std::shared_ptr<ModelContainer> container;
    PlaybackHistoryNavigation& navigation;
    MainThread& mainThread;
    TrackArtworkTiles& tiles;
    platform::WindowAlertPresenter& alerts;
    FavoritesPlaylistAction& appleMusic;
    OpenTrackURL openTrackURL;
    // " on all your devices" while deletions reach other devices, else empty.
    std::function<std::string()> devicesSuffix;
    std::function<StoreDate()> now;
    // Asked each time the view is shown: added to the empty history's text; none (or no
    // function): songs are identified.
    std::function<std::optional<std::string>()> songIdentificationNote = {};
  };

  struct HistorySummary {
    std::vector<std::string> stationNames;
    bool mixesDevices = false;
    friend bool operator==(const HistorySummary&, const HistorySummary&) = default;
  };

  static constexpr std::size_t kPageSize = 300;

  explicit PlaybackHistoryView(Services services, QWidget* parent = nullptr);
  ~PlaybackHistoryView() override;

  // Reads every entry's station and device names in a context of its own.
  static HistorySummary loadSummary(ModelContainer& container);

  const StationSelection& selection() const { return selection_; }
  void setSelection(const StationSelection& selection);
  void setSearchText(const std::string& text);
  const std::optional<HistorySummary>& summary() const { return summary_; }
  std::size_t pageLimit() const { return pageLimit_; }
  void requestDeletion(const std::string& stationName);
  // Starts a summary load (as the list does when its rows change).
  void reloadSummary();
  // Applies a loaded summary if it is still the newest load's.
  void applySummary(std::uint64_t generation, HistorySummary summary);
  std::uint64_t summaryGeneration() const { return summaryGeneration_; }

  PlaybackHistoryList& list() { return *list_; }
  QListWidget& sidebar() { return *sidebar_; }
  QLineEdit& searchField() { return *search_; }
  HistoryEmptyState& emptyState() { return *emptyState_; }
  bool showsEmptyState() const;
  QToolButton* playButton() const { return playButton_; }
  QToolButton* deleteButton() const { return deleteButton_; }
  bool showsPlayButton() const;
  bool showsDeleteButton() const;
  // The open deletion confirmation, while one is shown.
  QMessageBox* confirmation() const { return confirmation_.get(); }
  // The sidebar's last station menu (it stays until the next one opens).
  QMenu* stationMenu() const { return stationMenu_.get(); }

 Q_SIGNALS:
  void summaryApplied();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshSongIdentificationNote();
  void buildToolbar();
  void rebuildSidebar();
  void updateDetail();
  void updateListState();
  void applyFocusRequest();
  void toggleFavorite(const std::shared_ptr<PlayedTrack>& entry);
  void deletePendingStation(const std::string& name);
  void playFavorites();
  void showWarning(std::string title, std::string message);
  void showStationMenu(const QPoint& position);

  Services services_;
  StationSelection selection_ = StationSelection::all();
  std::string searchText_;
  std::size_t pageLimit_ = kPageSize;
  std::optional<HistorySummary> summary_;
  std::uint64_t summaryGeneration_ = 0;
  bool isWorking_ = false;
  std::optional<std::string> songIdentificationNote_;
  bool updatingSidebar_ = false;
  LiveQuery<PlayedTrack> favorites_;
  SerialQueue summaryQueue_{"io.quorvane.Sorrelkin.history.summary"};

  QLineEdit* search_;
  QToolButton* playButton_;
  QProgressBar* busy_;
  QAction* playAction_;
  QAction* busyAction_;
  QToolButton* deleteButton_;
  QAction* deleteAction_;
  QListWidget* sidebar_;
  QStackedWidget* detail_;
  HistoryEmptyState* emptyState_;
  PlaybackHistoryList* list_;
  std::unique_ptr<QMessageBox> confirmation_;
  std::unique_ptr<QMenu> stationMenu_;
  std::unique_ptr<platform::OpenWindowAlert> warning_;
};

}  // namespace tovalune
