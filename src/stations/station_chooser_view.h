#pragma once

// The first-run "Choose Stations" content: a set of suggested stations for the user's
// language and region, some ticked, each with its details and a preview toggle; one click
// adds the ticked ones to the library. The user can also go on to add a stream by hand,
// search the directory, or skip; the shell closes the window after each of those. A failed
// save shows its error and keeps the window open. Main thread only.

#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "concurrency/clock.h"
#include "library/suggested_stations.h"
#include "platform/desktop/window_alert_presenter.h"
#include "stations/save_error_alert.h"

class QComboBox;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tovalune {
class ModelContainer;
class RadioStation;
}  // namespace tovalune

namespace tovalune::stations {

class EmptyStateView;
class StationPlayerState;
class StationPreviewBanner;
class SuggestedStationDelegate;
class SuggestedStationModel;

struct StationChooserServices {
    // These must outlive the view.
    ModelContainer& container;
    StationPlayerState& player;
    platform::WindowAlertPresenter& alerts;
};

struct StationChooserActions {
    std::function<void(const RadioBrowserStation&)> preview;
    std::function<void()> stopPreview;
    // The number of stations newly inserted and saved.
    std::function<void(std::size_t count)> didAdd;
    std::function<void()> addManually;
    std::function<void()> findMore;
    std::function<void()> skip;
};

class StationChooserView final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kSize{640, 560};

    StationChooserView(StationChooserServices services, SuggestedStations suggestions, std::string selectedSetID,
                       std::set<std::string> selectedUUIDs, StationChooserActions actions,
                       QWidget* parent = nullptr);
    ~StationChooserView() override;

    // ---- State ----
    const std::string& selectedSetID() const { return selectedSetID_; }
    const std::set<std::string>& selectedUUIDs() const { return selectedUUIDs_; }
    // The chosen set widened by the international anchors; none for an unknown id.
    std::optional<SuggestedStationSet> currentSet() const;
    // Ticked suggestions of the current set that are not stored yet.
    std::size_t pendingStationCount() const;
    const std::optional<std::string>& saveError() const { return saveAlert_.error(); }

    // ---- Operations ----
    // Switching sets ticks that set's preselected stations.
    void selectSet(const std::string& setID);
    void setSelected(const std::string& stationUUID, bool selected);
    void togglePreview(const SuggestedStation& station);
    void addSelectedStations();

    // ---- Parts, for keyboard handling and tests ----
    QComboBox& setPicker() const { return *picker_; }
    QListView& stationList() const { return *list_; }
    SuggestedStationModel& listModel() const { return *model_; }
    SuggestedStationDelegate& rowDelegate() const { return *delegate_; }
    QPushButton& addButton() const { return *add_; }
    QPushButton& addManuallyButton() const { return *addManually_; }
    QPushButton& findMoreButton() const { return *findMore_; }
    QPushButton& skipButton() const { return *skip_; }
    StationPreviewBanner& previewBanner() const { return *banner_; }
    EmptyStateView& noSuggestions() const { return *noSuggestions_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void refresh();
    std::vector<std::shared_ptr<RadioStation>> storedStations() const;
    bool isPreviewing(const SuggestedStation& station) const;

    StationChooserServices services_;
    SuggestedStations suggestions_;
    std::string selectedSetID_;
    std::set<std::string> selectedUUIDs_;
    StationChooserActions actions_;
    SaveErrorAlert saveAlert_;

    StationPreviewBanner* banner_ = nullptr;
    QWidget* bannerDivider_ = nullptr;
    QComboBox* picker_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QListView* list_ = nullptr;
    EmptyStateView* noSuggestions_ = nullptr;
    SuggestedStationModel* model_ = nullptr;
    SuggestedStationDelegate* delegate_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* addManually_ = nullptr;
    QPushButton* findMore_ = nullptr;
    QPushButton* skip_ = nullptr;
};

}  // namespace tovalune::stations
