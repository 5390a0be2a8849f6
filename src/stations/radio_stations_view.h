#pragma once

// The content of the "Radio Stations" window: a sidebar with All Stations, Find Stations
// and every station, and a detail with the searchable station list, the directory
// browser or one station's pane. It adds stations by hand or from the directory, edits,
// reorders, hides, plays and deletes them, saving the store after each change; a failed
// save shows its error and leaves the change pending. The shell makes it once and keeps
// it; requests from the shell arrive through StationsNavigation. Main thread only.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "library/cloud_sync_progress.h"
#include "net/url.h"
#include "platform/desktop/window_alert_presenter.h"
#include "stations/save_error_alert.h"
#include "stations/station_editor_sheet.h"
#include "stations/station_list_operations.h"
#include "stations/stations_navigation.h"
#include "stations/stations_selection.h"

class QLineEdit;
class QListView;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace tovalune {
class ModelContainer;
class RadioStation;
struct RadioBrowserStation;
}  // namespace tovalune

namespace tovalune::stations {

class DirectorySearchService;
class StationDetailPane;
class StationDirectoryBrowserView;
class StationListModel;
class StationPlayerState;
class StationRowDelegate;
class StationsSidebarModel;

// What the shell does for the window.
struct RadioStationsActions {
    std::function<void(const std::shared_ptr<RadioStation>&)> play;
    std::function<void()> stop;
    std::function<void(const RadioBrowserStation&)> preview;
    std::function<void()> stopPreview;
    // One directory refresh pass, when automatic refreshes are on.
    std::function<void()> refreshDirectory;
    std::function<void()> showSuggestedStations;
};

struct RadioStationsServices {
    // These must outlive the view.
    ModelContainer& container;
    StationPlayerState& player;
    StationsNavigation& navigation;
    platform::WindowAlertPresenter& alerts;
    std::function<CloudSyncState()> cloudSyncState;
    // Opens a link in the default browser.
    std::function<void(const std::string& url)> openURL;
    net::Url directoryWebsite;
    const WallClock& clock = WallClock::system();
    // Find Stations searches through these; without them it shows a placeholder.
    std::shared_ptr<DirectorySearchService> directory = nullptr;
    std::shared_ptr<MainThread> mainThread = nullptr;
};

class RadioStationsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kContentSize{820, 560};
    static constexpr QSize kMinimumSize{760, 520};
    static constexpr int kSidebarMinimumWidth = 190;
    static constexpr int kSidebarWidth = 230;

    // Which page the detail shows.
    enum class Page { stationList, noStations, noSearchResults, browser, station, stationNotFound };

    RadioStationsView(RadioStationsServices services, RadioStationsActions actions, QWidget* parent = nullptr);
    ~RadioStationsView() override;

    // Puts the directory browser in place of the placeholder; made once when available.
    void setBrowser(QWidget* browser);

    // ---- State ----
    const StationsSelection& selection() const { return selection_; }
    void setSelection(const StationsSelection& selection);
    Page page() const;
    // Every station in menu order; the search's hits.
    const std::vector<std::shared_ptr<RadioStation>>& stations() const { return stations_; }
    std::vector<std::shared_ptr<RadioStation>> filteredStations() const;
    bool isSearching() const;
    StationEditorSheet* editorSheet() const { return editor_; }
    const std::optional<std::string>& saveError() const { return saveAlert_.error(); }
    const std::shared_ptr<RadioStation>& stationPendingDeletion() const { return pendingDeletion_; }

    // ---- Parts, for keyboard handling and tests ----
    QLineEdit& searchField() const { return *search_; }
    QListView& stationList() const { return *list_; }
    QTreeView& sidebar() const { return *sidebar_; }
    StationListModel& listModel() const { return *listModel_; }
    StationsSidebarModel& sidebarModel() const { return *sidebarModel_; }
    StationRowDelegate& rowDelegate() const { return *rowDelegate_; }
    StationDetailPane& detailPane() const { return *pane_; }
    // None without a directory service.
    StationDirectoryBrowserView* browser() const { return browser_; }
    QToolButton& addButton() const { return *addButton_; }

    // ---- Operations ----
    void showAddSheet();
    void showEditSheet(const std::shared_ptr<RadioStation>& station);
    void addStation(const std::string& name, const std::string& streamURLString);
    void updateStation(const std::shared_ptr<RadioStation>& station, const std::string& name,
                       const std::string& streamURLString);
    void addDirectoryStation(const RadioBrowserStation& record);
    void moveStation(const std::shared_ptr<RadioStation>& station, int offset);
    void moveStations(std::vector<int> rows, int destination);
    void togglePlayback(const std::shared_ptr<RadioStation>& station);
    void requestDelete(const std::shared_ptr<RadioStation>& station);
    void deleteStation(const std::shared_ptr<RadioStation>& station,
                       const std::vector<std::shared_ptr<PlayedTrack>>& entries);
    void saveChanges();
    // Reads the store and the player again and redraws.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildListPage();
    void handleNavigationRequest();
    void showSelection();
    void syncSidebarSelection();
    void updateListPage();
    void updatePendingDeletion();
    void answerDeletion(std::optional<std::size_t> button);
    void openContextMenu(const QModelIndex& index, const QPoint& globalPosition);
    std::shared_ptr<RadioStation> stationWithID(const platform::PersistentIdentifier& id) const;
    bool isCurrent(const RadioStation& station) const;

    RadioStationsServices services_;
    RadioStationsActions actions_;
    StationListOperations operations_;
    std::vector<std::shared_ptr<RadioStation>> stations_;
    StationsSelection selection_;
    bool wasShown_ = false;

    QSplitter* splitter_ = nullptr;
    QTreeView* sidebar_ = nullptr;
    StationsSidebarModel* sidebarModel_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* listPage_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* list_ = nullptr;
    QWidget* noStations_ = nullptr;
    QWidget* noResults_ = nullptr;
    QWidget* browserPage_ = nullptr;
    StationDirectoryBrowserView* browser_ = nullptr;
    StationDetailPane* pane_ = nullptr;
    QWidget* notFound_ = nullptr;
    StationListModel* listModel_ = nullptr;
    StationRowDelegate* rowDelegate_ = nullptr;

    QPointer<StationEditorSheet> editor_;
    std::shared_ptr<RadioStation> pendingDeletion_;
    std::int64_t pendingHistoryCount_ = 0;
    std::unique_ptr<platform::OpenWindowAlert> deleteAlert_;
    SaveErrorAlert saveAlert_;
    std::unique_ptr<QMenu> contextMenu_;
};

}  // namespace tovalune::stations
