/*
 * Checks the status menu that the controller builds from the fixture's stations, player and
 * main-thread queue. A parameterised case opens the menu and compares its visible lines with the
 * enabled stations in sort order, followed by the fixed items. Single tests cover the Alt swap of
 * About for Report a Problem, the Quit action, and when the menu is rebuilt. Stations are added
 * before makeController so the first build sees them. Player and recorder changes reach the menu
 * only after mainThread.runPending runs the queued job.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "shell/tray/status_menu.h"
#include "status_bar_fixture.h"

namespace tovalune::test {
namespace {

using Lines = std::vector<std::string>;

// The lines that every menu ends with, in the form visibleMenuLines gives them: "---" for a
// separator, and the shortcut after the title.
const Lines kFixedLines = {
    "---",
    "Radio Stations…",
    "Playback History… Ctrl+Y",
    "Settings… Ctrl+,",
    "About Tovalune…",
    "---",
    "Quit Tovalune Ctrl+Q",
};

// Takes the list by value and returns it extended, so {"First"} comes back as eight lines, with
// the station first.
Lines withFixedLines(Lines stationLines)
{
    stationLines.insert(stationLines.end(), kFixedLines.begin(), kFixedLines.end());
    return stationLines;
}

struct StationRow {
    std::string name;
    std::int64_t sortOrder;
    std::string url;
    bool enabled;
};

struct MenuCase {
    std::string name;
    std::vector<StationRow> stations;
    Lines expected;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const MenuCase& menuCase, std::ostream* out)
{
    *out << menuCase.name;
}

class StatusMenuStructure : public StatusBarFixture, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(StatusMenuStructure, ListsEnabledStationsInOrderThenTheFixedItems)
{
    for (const StationRow& row : GetParam().stations)
        addStation(row.name, row.sortOrder, row.url, row.enabled);
    makeController();

    // The menu must also count as open afterwards, so opening it is tracked by the controller as
    // well as drawn.
    EXPECT_EQ(visibleMenuLines(openMenu()), GetParam().expected);
    EXPECT_TRUE(controller->isMenuOpen());
}

const std::string kPlayable = "https://radio.example/live";

// In "Mixed" the rows are inserted out of order, yet the expected lines follow sortOrder 1, 2, 3,
// 4; the disabled row with order 0 is left out. The "&" appears doubled because Qt reads a single
// ampersand in a menu text as a mnemonic marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusMenuStructure,
    ::testing::Values(
        MenuCase{"NoStations", {}, withFixedLines({"No stations configured [disabled]"})},
        MenuCase{"OnlyDisabledStations",
                 {{"Hidden One", 1, kPlayable, false}, {"Hidden Two", 0, kPlayable, false}},
                 withFixedLines({"No stations configured [disabled]"})},
        MenuCase{"Mixed",
                 {{"Third", 3, kPlayable, true},
                  {"Hidden First", 0, kPlayable, false},
                  {"First", 1, kPlayable, true},
                  // Listed, but not playable: the scheme must be http or https as written.
                  {"Second & Co", 2, "HTTPS://radio.example/upper", true},
                  {"Fourth", 4, "ftp://radio.example/file", true}},
                 withFixedLines({"First", "Second && Co [disabled]", "Third", "Fourth [disabled]"})}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return info.param.name; });

TEST_F(StatusBarFixture, ReportAProblemStandsInForAboutWhileAltIsHeld)
{
    makeController();
    QMenu& menu = openMenu();
    QAction* about = findAction(menu, QStringLiteral("About Tovalune…"));
    QAction* report = findAction(menu, QStringLiteral("Report a Problem…"));
    ASSERT_NE(about, nullptr);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(report->isVisible());

    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // The key events go straight to the menu, so the swap is handled by the menu's own event
    // handling while it stays open.
    QCoreApplication::sendEvent(&menu, &altDown);
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->isEnabled());
    EXPECT_TRUE(menu.isVisible()) << "Alt must not close the menu";

    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &altUp);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(report->isVisible());
}

TEST_F(StatusBarFixture, QuitAsksTheApplicationToQuit)
{
    makeController();
    QAction* quit = findAction(openMenu(), QStringLiteral("Quit Tovalune"));
    ASSERT_NE(quit, nullptr);
    // The action is found while the menu is open and triggered after it closes; one trigger must
    // give exactly one quit request.
    closeMenu();
    quit->trigger();
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(StatusBarFixture, OpenMenuIsRebuiltOnStatusAndRecorderChangesButNotAfterItCloses)
{
    auto jazz = addStation("Jazz", 1);
    addStation("Rock", 2);
    makeController();
    QMenu& menu = openMenu();
    EXPECT_EQ(visibleMenuLines(menu)[0], "Jazz");

    player.startPlaying(*jazz);
    // The player's change alone does not touch the menu; the rebuild waits in the main-thread
    // queue.
    EXPECT_EQ(visibleMenuLines(menu)[0], "Jazz") << "rebuilt only by the main-thread job";
    mainThread.runPending();
    EXPECT_EQ(visibleMenuLines(menu)[0], "Jazz [on]");

    // A station stored meanwhile appears at the recorder's next change.
    addStation("Blues", 0);
    player.setRecordingState(BroadcastRecordingState::failed("disk full"));
    mainThread.runPending();
    // Blues has sortOrder 0, so once the recorder's change rebuilds the menu it comes before Jazz.
    EXPECT_EQ(visibleMenuLines(menu)[0], "Blues");

    closeMenu();
    EXPECT_FALSE(controller->isMenuOpen());
    player.stop();
    addStation("Soul", 3);
    mainThread.runPending();
    const Lines closedLines = visibleMenuLines(menu);
    // The closed menu keeps its last build: Blues, "Jazz [on]", Rock, then the separator at index
    // 3, although playback stopped and Soul was stored.
    EXPECT_EQ(closedLines[1], "Jazz [on]") << "a closed menu is left alone";
    EXPECT_EQ(closedLines[3], "---");

    // Reopening rebuilds the menu: Jazz loses "[on]" after the stop, Soul appears, and this second
    // open makes the pop-up count 2.
    EXPECT_EQ(visibleMenuLines(openMenu()), withFixedLines({"Blues", "Jazz", "Rock", "Soul"}));
    EXPECT_EQ(statusItem->popUpCount(), 2);
}

TEST_F(StatusBarFixture, TitleUpdatesRefreshTheToolTipAndAnOpenMenu)
{
    auto jazz = addStation("Jazz", 1);
    makeController();
    player.startPlaying(*jazz);
    mainThread.runPending();
    QMenu& menu = openMenu();
    addStation("Blues", 0);

    player.setTrackTitle("Miles Davis - So What");
    TrackTitleUpdate update;
    update.stationID = jazz->persistentModelID();
    update.title = "So What";
    player.publishTrackUpdate(update);
    mainThread.runPending();
    // The tool tip shows the player's track title, not the update's shorter title.
    EXPECT_EQ(statusItem->toolTip(), "Tovalune — Jazz\nMiles Davis - So What");
    // The open menu was rebuilt by the title update, so Blues, stored after opening, now leads.
    EXPECT_EQ(visibleMenuLines(menu)[0], "Blues");
}

} // namespace
} // namespace tovalune::test
