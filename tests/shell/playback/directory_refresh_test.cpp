/*
 * Tests when the controller looks stations up in the directory, which depends on a boolean switch
 * kept in user defaults. Most tests point the controller at a scripted lookup that records each
 * call and answers only when told to; the first points it at a real client talking to a fake
 * directory server. The switch is read each time a pass is asked for: a non-boolean value counts
 * as off, any settings change while it is on starts a pass, and saving a station in the stations
 * window asks for one. Dropping the controller mid-pass cancels the open lookup, so a late answer
 * writes nothing.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "directory/directory_fixtures.h"
#include "directory/fake_directory.h"
#include "directory/record_builder.h"
#include "directory/scripted_lookup.h"
#include "directory/station_directory_refresher.h"
#include "shell/playback/directory_refresh_switch.h"
#include "shell/windows/stations_window_content.h"
#include "stations/radio_stations_view.h"
#include "stations/station_editor_sheet.h"
#include "shell/tray/status_bar_fixture.h"

namespace tovalune::test {
namespace {

// Key under which the switch is stored; the tests write booleans and also a string under it.
constexpr std::string_view kSwitch = DirectoryRefreshSwitch::kEnabledKey;

// Uses the status bar fixture's controller, manual main thread and station helpers, and adds a
// scripted directory lookup.
class DirectoryRefreshTest : public StatusBarFixture {
protected:
    // The switch lives in the onboarding state's defaults, so values set here are what the
    // controller reads.
    platform::UserDefaults& defaults() { return onboarding->defaults(); }

    // Starts the controller with the scripted directory.
    void startController()
    {
        // The lookup must be assigned before makeController so the controller is built against it.
        directoryLookup = &lookup;
        makeController();
        controller->start();
        // Starting only queues work on the manual main thread; draining it lets the first pass
        // issue its lookups before the test counts them.
        mainThread.runPending();
    }

    // A failed look-up leaves the station due, so every pass asks again.
    void failOpenLookUps()
    {
        // Answers every recorded call that is still open with a server error, so the next pass
        // starts with no lookup pending.
        while (lookup.answered < lookup.calls.size())
            lookup.answer(RadioBrowserClientError::server(503));
        mainThread.runPending();
    }

    // Records each request with its cancellation and answers only when the test calls answer.
    directory_test::ScriptedLookup lookup;
};

// End to end: with the switch on before start, one pass reaches the fake directory and stores the
// returned station UUID on the station with the matching URL.
TEST_F(DirectoryRefreshTest, SwitchOnAtStartReachesTheDirectory)
{
    directory_test::DirectoryTestEnvironment::start();
    directory_test::FakeDirectory directory(1);
    // The first fixture record gives the station its URL and supplies the UUID expected
    // afterwards.
    const auto element = directory_test::directoryFixtureJson("stations_search.json").at(0);
    directory.routeAll("/json/stations/byurl",
                       Response::fixed(nlohmann::json::array({element}).dump(), "application/json"));
    RadioBrowserClient client(directory.configuration(mainThread.manualClock()));
    const auto station = addStation("Vinyl", 0, element["url"].get<std::string>());
    // Set before the controller exists, so the pass comes from start rather than from a change
    // notice.
    defaults().set(kSwitch, true);
    mainThread.runPending();
    directoryLookup = &client;
    makeController();
    controller->start();
    mainThread.runPending();
    // The real client answers through Qt events, so pump them until the refresher reports that it
    // has stopped.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !controller->directoryRefresh().refresher().isRunning(); }));
    // One station, so the fake directory sees one request.
    EXPECT_EQ(directory.mirrorRequests().size(), 1U);
    EXPECT_EQ(station->directoryStationUUID(), element["stationuuid"].get<std::string>());
}

// The string "true" is not a boolean, so the switch reads as off both at start and on an explicit
// refresh.
TEST_F(DirectoryRefreshTest, SwitchOffOrNotABooleanMeansNoPass)
{
    addStation("One", 0);
    defaults().set(kSwitch, std::string("true"));
    mainThread.runPending();
    startController();
    controller->refreshDirectory();
    mainThread.runPending();
    EXPECT_TRUE(lookup.calls.empty());
}

TEST_F(DirectoryRefreshTest, AnySettingsChangeWhileOnStartsAPass)
{
    addStation("One", 0);
    defaults().set(kSwitch, true);
    mainThread.runPending();
    startController();
    // With the switch on, start makes one pass with one call for the one station.
    ASSERT_EQ(lookup.calls.size(), 1U);
    failOpenLookUps();
    // An unrelated key changing still starts a pass; the failed answer left the station due, so
    // the count goes from 1 to 2.
    defaults().set("SomethingElse", std::int64_t{3});
    mainThread.runPending();
    EXPECT_EQ(lookup.calls.size(), 2U);
    failOpenLookUps();
    // Once the switch is off, neither its own change nor a later one starts a pass, so the count
    // stays at 2.
    defaults().set(kSwitch, false);
    mainThread.runPending();
    defaults().set("SomethingElse", std::int64_t{4});
    mainThread.runPending();
    EXPECT_EQ(lookup.calls.size(), 2U);
}

// The switch is not cached at start: while it is off refreshDirectory makes no call, and once it
// is on each call adds exactly one lookup.
TEST_F(DirectoryRefreshTest, RefreshDirectoryReadsTheSwitchAtEachCall)
{
    addStation("One", 0);
    startController();
    controller->refreshDirectory();
    mainThread.runPending();
    EXPECT_TRUE(lookup.calls.empty());
    defaults().set(kSwitch, true);
    mainThread.runPending();  // the change notice itself asks for a pass
    // Closes the lookup started by the change notice, so the count below measures only
    // refreshDirectory's own pass.
    failOpenLookUps();
    const std::size_t before = lookup.calls.size();
    controller->refreshDirectory();
    mainThread.runPending();
    EXPECT_EQ(lookup.calls.size(), before + 1);
}

// The Radio Stations window as the tray menu opens it: a station added or edited by hand is
// looked up in the directory at once.
TEST_F(DirectoryRefreshTest, AddingOrEditingAStationInTheWindowAsksForAPass)
{
    // The switch is on but there are no stations yet, so start makes no lookup.
    defaults().set(kSwitch, true);
    mainThread.runPending();
    windowContents.stations = stationsContent(urlOpener);
    startController();
    ASSERT_TRUE(lookup.calls.empty()) << "no station to look up yet";

    // The window is opened through the tray menu's own action, as a user would open it.
    QAction* open = findAction(openMenu(), QStringLiteral("Radio Stations…"));
    ASSERT_NE(open, nullptr);
    closeMenu();
    open->trigger();
    QWidget* window = controller->windows().window(AppWindows::Kind::stations);
    ASSERT_NE(window, nullptr);
    auto* view = window->findChild<stations::RadioStationsView*>();
    ASSERT_NE(view, nullptr);

    // Fills the editor sheet and saves; draining the queue lets the requested lookup reach the
    // scripted directory.
    auto saveInSheet = [&](const QString& name, const QString& url) {
        stations::StationEditorSheet* sheet = view->editorSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->nameField().setText(name);
        sheet->streamURLField().setText(url);
        sheet->saveButton().click();
        mainThread.runPending();
    };
    QAction* addManually = findAction(*view->addButton().menu(), QStringLiteral("Add Stream Manually…"));
    ASSERT_NE(addManually, nullptr);
    addManually->trigger();
    saveInSheet(QStringLiteral("Jazz"), QStringLiteral("https://jazz.example/live"));
    // The scripted lookup logs each request as url:<stream>|<name>; a single entry means the new
    // station was looked up right after the save.
    EXPECT_EQ(lookup.requested(), std::vector<std::string>{"url:https://jazz.example/live|Jazz"});
    // Answering with no match closes this lookup before the edit.
    lookup.answer(std::optional<RadioBrowserStation>());
    mainThread.runPending();

    ASSERT_EQ(view->stations().size(), 1U);
    // Editing the existing station with a new name and URL adds a second request carrying the new
    // values, and the first request stays in the log.
    view->showEditSheet(view->stations().front());
    saveInSheet(QStringLiteral("Jazz FM"), QStringLiteral("https://jazz.example/fm"));
    EXPECT_EQ(lookup.requested(), (std::vector<std::string>{"url:https://jazz.example/live|Jazz",
                                                            "url:https://jazz.example/fm|Jazz FM"}));
}

// Dropping the controller mid-pass cancels the open lookup; a match answered afterwards must
// neither stamp the station nor leave unsaved changes.
TEST_F(DirectoryRefreshTest, QuittingDuringAPassEndsItWithoutALateWrite)
{
    const auto station = addStation("One", 0);
    defaults().set(kSwitch, true);
    mainThread.runPending();
    startController();
    ASSERT_EQ(lookup.calls.size(), 1U);
    controller.reset();
    EXPECT_TRUE(lookup.calls[0].cancellation.isCancelled());
    lookup.answer(std::optional<RadioBrowserStation>(directory_test::RecordBuilder("late", "Late", "http://late.example/")));
    mainThread.runPending();
    // No refresh time, so the late record was not applied to the station.
    EXPECT_FALSE(station->directoryRefreshedAt());
    EXPECT_FALSE(container->mainContext().hasChanges());
}

} // namespace
} // namespace tovalune::test
