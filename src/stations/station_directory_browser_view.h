#pragma once

// "Find Stations": searches the community station directory by name, country, language and
// genre or tag, 0.5 s after the user stops typing, and lists the stations found. From a
// row the user previews a stream (and, when it fails, the station's next stream) and adds
// a result to the library. Shows an introduction, progress, failure and no-results state.
// Starts from empty fields each time it comes on screen. Main thread only.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "concurrency/main_thread.h"
#include "net/url.h"
#include "stations/directory_result_delegate.h"
#include "stations/directory_search_session.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace tovalune {
class RadioStation;
}

namespace tovalune::stations {

class DirectorySearchService;
class EditableComboBox;
class EmptyStateView;
class StationPlayerState;
class StationPreviewBanner;

struct DirectoryBrowserServices {
    // These must outlive the view.
    DirectorySearchService& directory;
    MainThread& mainThread;
    StationPlayerState& player;
    net::Url directoryWebsite;
    std::function<void(const std::string& url)> openURL;
};

class StationDirectoryBrowserView final : public QWidget {
    Q_OBJECT

public:
    StationDirectoryBrowserView(DirectoryBrowserServices services, DirectoryRowActions actions,
                                QWidget* parent = nullptr);
    ~StationDirectoryBrowserView() override;

    // Every stored station in menu order; rows of stored stations read "Added".
    void setConfiguredStations(std::vector<std::shared_ptr<RadioStation>> stations);

    // ---- State and parts, for keyboard handling and tests ----
    const DirectorySearchSession& session() const { return *session_; }
    QLineEdit& nameField() const { return *name_; }
    EditableComboBox& countryField() const { return *country_; }
    EditableComboBox& languageField() const { return *language_; }
    EditableComboBox& tagField() const { return *tag_; }
    QListView& resultList() const { return *list_; }
    DirectoryResultModel& resultModel() const { return *model_; }
    DirectoryResultDelegate& resultDelegate() const { return *delegate_; }
    StationPreviewBanner& previewBanner() const { return *banner_; }
    // The widget the result area shows now.
    QWidget* shownArea() const;
    QWidget& searchingArea() const { return *searching_; }
    EmptyStateView& unavailableArea() const { return *unavailable_; }
    EmptyStateView& introductionArea() const { return *introduction_; }
    EmptyStateView& noResultsArea() const { return *noResults_; }
    QWidget& resultsArea() const { return *resultsPage_; }
    // Over the list while results stand and a search for them runs again.
    QProgressBar& refreshIndicator() const { return *refreshing_; }
    // Above the list while the last results stand after a failure.
    QWidget& staleResultsBanner() const { return *staleBanner_; }
    QLabel& staleResultsText() const { return *staleText_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildResultsPage();
    void fieldsEdited();
    void render();
    void placeRefreshIndicator();
    std::optional<DirectoryRowState> currentRow() const;

    DirectoryBrowserServices services_;
    std::vector<std::shared_ptr<RadioStation>> configuredStations_;
    bool started_ = false;

    StationPreviewBanner* banner_ = nullptr;
    QWidget* bannerDivider_ = nullptr;
    QLineEdit* name_ = nullptr;
    EditableComboBox* country_ = nullptr;
    EditableComboBox* language_ = nullptr;
    EditableComboBox* tag_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* searching_ = nullptr;
    EmptyStateView* unavailable_ = nullptr;
    EmptyStateView* introduction_ = nullptr;
    EmptyStateView* noResults_ = nullptr;
    QWidget* resultsPage_ = nullptr;
    QWidget* staleBanner_ = nullptr;
    QLabel* staleText_ = nullptr;
    QListView* list_ = nullptr;
    QProgressBar* refreshing_ = nullptr;
    DirectoryResultModel* model_ = nullptr;
    DirectoryResultDelegate* delegate_ = nullptr;
    // Last: its callbacks reach the widgets above.
    std::unique_ptr<DirectorySearchSession> session_;
};

}  // namespace tovalune::stations
