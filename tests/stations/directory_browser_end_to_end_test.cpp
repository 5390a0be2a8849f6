// The Radio Stations window's Find Stations against the real directory client and TLS
// mirrors on the loopback interface: a user searches, previews and adds a station.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "concurrency/manual_main_thread.h"
#include "directory/directory_fixtures.h"
#include "directory/fake_directory.h"
#include "library/radio_station.h"
#include "platform/store/store_date.h"
#include "stations/directory_search_service.h"
#include "stations/empty_state_view.h"
#include "stations/radio_stations_view.h"
#include "stations/station_directory_browser_view.h"
#include "stations/station_preview_banner.h"
#include "stations_fixture.h"
#include "support/recording_window_alerts.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using namespace stations;

// Drives a real Radio Stations view whose directory client talks to the fake directory on
// loopback. Searches, previews and adds go through the view's own widgets and keys.
class DirectoryBrowserEndToEnd : public WidgetTest {
protected:
    // The directory environment starts once for the whole suite, after the widget test setup.
    static void SetUpTestSuite()
    {
        WidgetTest::SetUpTestSuite();
        directory_test::DirectoryTestEnvironment::start();
    }

    void SetUp() override
    {
        WidgetTest::SetUp();
        // The client takes its configuration from the fake directory with the system clock.
        client = std::make_unique<RadioBrowserClient>(directory.configuration(WallClock::system()));
        RadioStationsActions actions;
        // What the shell does: play the record's resolved address as a preview.
        actions.preview = [this](const RadioBrowserStation& record) {
            player.preview(record.name, record.resolvedURL.toString(), PlaybackStatus::connecting(record.name));
        };
        actions.stopPreview = [this] { player.stop(); };
        view = std::make_unique<RadioStationsView>(
            RadioStationsServices{.container = *container_,
                                  .player = player,
                                  .navigation = navigation,
                                  .alerts = alerts,
                                  .cloudSyncState = [] { return CloudSyncState::unavailable; },
                                  .openURL = [](const std::string&) {},
                                  .directoryWebsite = *net::Url::parse("https://directory.example/"),
                                  .directory = std::make_shared<ClientDirectorySearch>(*client),
                                  .mainThread = mainThread},
            std::move(actions));
        view->show();
        // Selecting discover makes the view build its browser. The browser accessor below relies
        // on that.
        view->setSelection(StationsSelection::discover());
        ASSERT_NE(view->browser(), nullptr);
    }

    StationDirectoryBrowserView& browser() const { return *view->browser(); }

    // Typing alone starts nothing until the manual main thread is advanced. The 500 ms advance
    // runs the timed work that typing scheduled, and the wait covers the HTTP round trip, which
    // finishes asynchronously.
    void search(const QString& name)
    {
        typeText(browser().nameField(), name);
        mainThread->advance(500ms);
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !browser().session().isSearching(); }));
    }

    directory_test::FakeDirectory directory{1};
    std::unique_ptr<RadioBrowserClient> client;
    // Time on this main thread moves only when the test advances it.
    std::shared_ptr<ManualMainThread> mainThread = std::make_shared<ManualMainThread>();
    FakePlayerState player;
    StationsNavigation navigation;
    RecordingWindowAlerts alerts;
    std::unique_ptr<RadioStationsView> view;
};

TEST_F(DirectoryBrowserEndToEnd, SearchPreviewAndAddAStation)
{
    // Every search request gets the same fixture JSON.
    directory.routeAll("/json/stations/search",
                       test::Response::fixed(directory_test::directoryFixture("stations_search.json"),
                                             "application/json"));
    search("bbc");
    ASSERT_EQ(browser().shownArea(), &browser().resultsArea());
    ASSERT_GT(browser().resultModel().rowCount(), 1);
    const RadioBrowserStationGroup first = browser().resultModel().results().front();
    EXPECT_TRUE(first.station.name.starts_with("BBC"));

    QListView& list = browser().resultList();
    // Space on the selected row previews its station. The banner shows, and the row marks its
    // member as previewing.
    list.setCurrentIndex(browser().resultModel().index(0));
    pressKey(list, Qt::Key_Space);
    EXPECT_TRUE(player.isPreviewing());
    EXPECT_TRUE(browser().previewBanner().isVisibleTo(&browser()));
    EXPECT_TRUE(browser().resultModel().row(0)->previewingMember);

    // Return adds the station. The view stays on the browser, and the row now maps to a stored
    // station.
    pressKey(list, Qt::Key_Return);
    ASSERT_EQ(view->stations().size(), 1U);
    EXPECT_EQ(view->stations()[0]->directoryStationUUID(), first.station.stationUUID);
    EXPECT_EQ(view->page(), RadioStationsView::Page::browser) << "adding a new station stays on the browser";
    EXPECT_TRUE(storedStation(*browser().resultModel().row(0))) << "the row reads Added";

    // Adding it again selects the stored station instead.
    pressKey(list, Qt::Key_Return);
    EXPECT_EQ(view->stations().size(), 1U);
}

TEST_F(DirectoryBrowserEndToEnd, AnUnreachableDirectoryShowsTheFailure)
{
    // Every search answers 503, so the browser shows the unavailable area and nothing is stored.
    directory.routeAll("/json/stations/search", test::Response::error(503));
    search("bbc");
    EXPECT_EQ(browser().shownArea(), &browser().unavailableArea());
    EXPECT_EQ(browser().unavailableArea().title(), "Directory Unavailable");
    EXPECT_TRUE(view->stations().empty());

    // The directory comes back: Try Again finds it.
    directory.routeAll("/json/stations/search",
                       test::Response::fixed(directory_test::directoryFixture("stations_search.json"),
                                             "application/json"));
    browser().unavailableArea().actionButton()->click();
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !browser().session().isSearching(); }));
    EXPECT_EQ(browser().shownArea(), &browser().resultsArea());
}

}  // namespace
}  // namespace tovalune::test
