/*
 * Tests how the status bar controller chooses, starts and stops stations: picking from the menu,
 * the right-click toggle, remote commands, icon flashes, alerts and now-playing logos. The
 * parameterized suites describe a starting state by an enum value and pair it with the expected
 * outcome in a case struct, whose name becomes the test name. Each test adds stations, then calls
 * makeController, then drives the fakes. It then runs mainThread.runPending before checking player
 * calls, the status item's image and tool tip, the beeper and the now-playing center.
 */
#include <gtest/gtest.h>

#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/mpris/now_playing_center.h"
#include "status_bar_fixture.h"

namespace tovalune::test {
namespace {

using Call = FakeStationPlayer::Call;

// What plays before the user picks "Jazz" in the menu.
enum class Before { nothing, jazzWanted, rockWanted, jazzPlayingUnwanted, rockPlayingUnwanted };

struct SelectionCase {
    std::string name;
    Before before;
    // true: Jazz is played (and wanted); false: playback stops (nothing wanted).
    bool playsJazz;
};

// Lets gtest print only the case name in failure output.
void PrintTo(const SelectionCase& selectionCase, std::ostream* out)
{
    *out << selectionCase.name;
}

class SelectStation : public StatusBarFixture, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectStation, StopsTheWantedOrPlayingStationAndPlaysAnyOther)
{
    auto jazz = addStation("Jazz", 1);
    auto rock = addStation("Rock", 2);
    makeController();
    // controller->play makes a station wanted while it is still connecting. player.startPlaying
    // makes a station play without the controller wanting it.
    switch (GetParam().before) {
    case Before::nothing:
        break;
    case Before::jazzWanted:
        controller->play(*jazz); // still connecting: not playing
        break;
    case Before::rockWanted:
        controller->play(*rock);
        break;
    case Before::jazzPlayingUnwanted:
        player.startPlaying(*jazz);
        break;
    case Before::rockPlayingUnwanted:
        player.startPlaying(*rock);
        break;
    }
    mainThread.runPending();
    // Clearing the calls and recording the update count leave only the effects of choosing Jazz to
    // check.
    player.calls.clear();
    const std::size_t nowPlayingUpdates = nowPlayingCenter.infoUpdateCount();

    chooseStation("Jazz");

    // Choosing Jazz stops playback when Jazz is already wanted or playing, and otherwise plays
    // Jazz. For example, Before::rockWanted maps to playsJazz true in the table at 368.
    if (GetParam().playsJazz) {
        EXPECT_EQ(player.calls, std::vector<Call>{FakeStationPlayer::playCall(*jazz)});
        EXPECT_EQ(controller->desiredPlaybackStationID(), jazz->persistentModelID());
        EXPECT_EQ(statusItem->toolTip(), "Tovalune — connecting to Jazz");
        EXPECT_EQ(statusItem->image(), (platform::StatusItemImage{"", "Connecting"}));
    } else {
        EXPECT_EQ(player.calls, std::vector<Call>{FakeStationPlayer::stopCall()});
        EXPECT_EQ(controller->desiredPlaybackStationID(), std::nullopt);
        EXPECT_EQ(statusItem->toolTip(), "Tovalune — right-click to play");
        EXPECT_EQ(statusItem->image(), (platform::StatusItemImage{"", "Tovalune"}));
    }
    EXPECT_GT(nowPlayingCenter.infoUpdateCount(), nowPlayingUpdates);
    // A Jazz that is only connecting is reported as paused, while a stopped player is reported as
    // stopped.
    EXPECT_EQ(nowPlayingCenter.playbackState(), GetParam().playsJazz ? platform::NowPlayingPlaybackState::paused
                                                                      : platform::NowPlayingPlaybackState::stopped);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectStation,
                         ::testing::Values(SelectionCase{"NothingPlays", Before::nothing, true},
                                           SelectionCase{"ItIsWantedWhileConnecting", Before::jazzWanted, false},
                                           SelectionCase{"AnotherIsWanted", Before::rockWanted, true},
                                           SelectionCase{"ItPlaysUnwanted", Before::jazzPlayingUnwanted, false},
                                           SelectionCase{"AnotherPlaysUnwanted", Before::rockPlayingUnwanted, true}),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// The wanted station, not the one playing, carries " [on]". Rock, second by sort order, is marked,
// and Jazz, first and actually playing, is not.
TEST_F(StatusBarFixture, TheCurrentStationIsTheWantedOneOverTheOnePlaying)
{
    auto jazz = addStation("Jazz", 1);
    auto rock = addStation("Rock", 2);
    makeController();
    controller->play(*rock);
    player.startPlaying(*jazz); // the player has not caught up with the wish yet
    mainThread.runPending();
    EXPECT_EQ(visibleMenuLines(openMenu())[1], "Rock [on]");
    EXPECT_EQ(visibleMenuLines(controller->menu())[0], "Jazz");
}

// The status item's right click.
enum class Setup { jazzWanted, rockPlayingUnwanted, lastWasRock, lastStationDisabled, nothingPlayable };

// An empty expectedCall means the click must beep and make no call. Otherwise the player must
// receive that single call, and expectedFlash must be the first new image.
struct ToggleCase {
    std::string name;
    Setup setup;
    // none: a beep, no call; else the call and the flash.
    std::optional<std::string> expectedCall;
    std::optional<platform::StatusItemImage> expectedFlash;
};

void PrintTo(const ToggleCase& toggleCase, std::ostream* out)
{
    *out << toggleCase.name;
}

class TogglePlayback : public StatusBarFixture, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(TogglePlayback, StopsWhatIsWantedOrPlayingElseResumesElseBeeps)
{
    const ToggleCase& toggle = GetParam();
    std::shared_ptr<RadioStation> jazz;
    std::shared_ptr<RadioStation> rock;
    // With nothingPlayable, one station is disabled and the other's address has no scheme, so no
    // station can be played. Otherwise a disabled "Hidden" station with order 0 is the station
    // that lastStationDisabled picks through stations().front().
    if (toggle.setup == Setup::nothingPlayable) {
        addStation("Off Air", 1, "https://radio.example/off", false);
        addStation("Bad Address", 2, "radio.example/no-scheme");
    } else {
        addStation("Hidden", 0, "https://radio.example/hidden", false);
        jazz = addStation("Jazz", 1);
        rock = addStation("Rock", 2);
    }
    makeController();
    switch (toggle.setup) {
    case Setup::jazzWanted:
        controller->play(*jazz);
        break;
    case Setup::rockPlayingUnwanted:
        player.startPlaying(*rock);
        break;
    case Setup::lastWasRock:
        player.setLastStationID(rock->persistentModelID());
        break;
    case Setup::lastStationDisabled:
        player.setLastStationID(controller->stations().front()->persistentModelID());
        break;
    case Setup::nothingPlayable:
        break;
    }
    mainThread.runPending();
    player.calls.clear();
    // Counting the images first lets 455 check the first image added by the click.
    const std::size_t imagesBefore = statusItem->images().size();

    statusItem->rightClick();

    std::vector<std::string> calls;
    // Each call becomes "play " followed by the matching station's name. A stop call is expected
    // to match no station and remains "stop".
    for (const Call& call : player.calls) {
        std::string text = call.kind == Call::Kind::play ? "play " : "stop";
        for (const auto& station : controller->stations()) {
            if (call.station == station->persistentModelID())
                text += station->name();
        }
        calls.push_back(text);
    }
    if (toggle.expectedCall) {
        EXPECT_EQ(calls, std::vector<std::string>{*toggle.expectedCall});
        EXPECT_EQ(beeper.count, 0);
        ASSERT_GT(statusItem->images().size(), imagesBefore);
        EXPECT_EQ(statusItem->images()[imagesBefore], *toggle.expectedFlash);
        EXPECT_EQ(statusItem->image(), *toggle.expectedFlash) << "the flash holds the icon";
    } else {
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(beeper.count, 1);
        // Without a flash, every image added after the click has an empty symbol name.
        for (std::size_t index = imagesBefore; index < statusItem->images().size(); ++index)
            EXPECT_TRUE(statusItem->images()[index].symbolName.empty()) << "no flash";
    }
    EXPECT_FALSE(statusItem->toolTip().empty());
}

// Flash images carry a symbol name; the state images checked elsewhere have an empty one.
const platform::StatusItemImage kPausedFlash{"pause.fill", "Paused"};
const platform::StatusItemImage kPlayingFlash{"play.fill", "Playing"};

INSTANTIATE_TEST_SUITE_P(
    Cases, TogglePlayback,
    ::testing::Values(ToggleCase{"WantedWhileConnectingStops", Setup::jazzWanted, "stop", kPausedFlash},
                      ToggleCase{"PlayingUnwantedStops", Setup::rockPlayingUnwanted, "stop", kPausedFlash},
                      ToggleCase{"ResumesTheLastStation", Setup::lastWasRock, "play Rock", kPlayingFlash},
                      ToggleCase{"AnUnplayableLastStationGivesTheFirstPlayable", Setup::lastStationDisabled,
                                 "play Jazz", kPlayingFlash},
                      ToggleCase{"NothingToResumeBeeps", Setup::nothingPlayable, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return info.param.name; });

TEST_F(StatusBarFixture, AFlashGivesWayToTheStateImageAndALaterFlashReplacesIt)
{
    auto jazz = addStation("Jazz", 1);
    makeController();
    statusItem->rightClick(); // resumes Jazz: connecting
    EXPECT_EQ(statusItem->image(), kPlayingFlash);

    // The pause comes 300 ms after the first flash and starts a second flash. 400 ms after that
    // second flash it still shows, and 600 ms after it the state image of a stopped player has
    // returned.
    mainThread.advance(std::chrono::milliseconds(300));
    controller->handleRemotePause();
    EXPECT_EQ(statusItem->image(), kPausedFlash);
    mainThread.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(statusItem->image(), kPausedFlash) << "0.6 s from the second flash";
    mainThread.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(statusItem->image(), (platform::StatusItemImage{"", "Tovalune"}));
}

TEST_F(StatusBarFixture, RecorderResultsFlashOncePerChange)
{
    addStation("Jazz", 1);
    makeController();
    // Collects only flash images, each written as "symbol description", in the order they were
    // shown.
    auto flashes = [this] {
        std::vector<std::string> symbols;
        for (const auto& image : statusItem->images()) {
            if (!image.symbolName.empty())
                symbols.push_back(image.symbolName + " " + image.accessibilityDescription);
        }
        return symbols;
    };
    EXPECT_TRUE(flashes().empty()) << "an idle recorder at launch does not flash";

    player.setRecordingState(BroadcastRecordingState::completed("/music/a.mp3"));
    mainThread.runPending();
    // A second, identical completed state adds no flash. Advancing by kIconFlashDuration ends the
    // first flash before the failure's flash begins.
    player.setRecordingState(BroadcastRecordingState::completed("/music/a.mp3"));
    mainThread.runPending();
    mainThread.advance(StatusBarController::kIconFlashDuration);
    player.setRecordingState(BroadcastRecordingState::failed("Recording stopped because playback failed: gone"));
    mainThread.runPending();

    EXPECT_EQ(flashes(), (std::vector<std::string>{"checkmark.circle.fill Recording saved",
                                                   "exclamationmark.triangle.fill Recording failed"}));
}

TEST_F(StatusBarFixture, RemoteCommandsPlayPauseAndToggle)
{
    auto jazz = addStation("Jazz", 1);
    makeController();
    // Next and previous track are expected to be enabled as soon as the controller exists.
    EXPECT_TRUE(nowPlayingCenter.isCommandEnabled(platform::RemoteCommand::nextTrack));
    EXPECT_TRUE(nowPlayingCenter.isCommandEnabled(platform::RemoteCommand::previousTrack));

    nowPlayingCenter.press(platform::RemoteCommand::play);
    mainThread.runPending();
    EXPECT_EQ(player.calls, std::vector<Call>{FakeStationPlayer::playCall(*jazz)});

    nowPlayingCenter.press(platform::RemoteCommand::togglePlayPause);
    mainThread.runPending();
    ASSERT_EQ(player.calls.size(), 2u);
    EXPECT_EQ(player.calls[1], FakeStationPlayer::stopCall());

    // After the toggle has stopped Jazz, nothing is wanted or playing, so pause makes no call.
    nowPlayingCenter.press(platform::RemoteCommand::pause);
    mainThread.runPending();
    EXPECT_EQ(player.calls.size(), 2u) << "pause with nothing wanted or playing does nothing";
}

TEST_F(StatusBarFixture, RemotePlayWithNoStationBeeps)
{
    makeController();
    nowPlayingCenter.press(platform::RemoteCommand::play);
    mainThread.runPending();
    EXPECT_TRUE(player.calls.empty());
    EXPECT_EQ(beeper.count, 1);
}

TEST_F(StatusBarFixture, WithoutATrayNowPlayingStillFollowsThePlayer)
{
    // The memory sink is installed only around makeController, so it captures that construction's
    // log entries.
    auto sink = std::make_shared<platform::MemoryLogSink>();
    AppLog::configure(nullptr, sink);
    auto jazz = addStation("Jazz", 1);
    makeController(/*trayAvailable=*/false);
    AppLog::configure(nullptr, nullptr);

    bool warned = false;
    for (const auto& entry : sink->entries())
        warned = warned || (entry.type == platform::LogType::error && entry.message.find("no system tray") == 0);
    EXPECT_TRUE(warned);

    // Even without a tray, starting playback must still publish info and the playing state to the
    // now-playing center.
    player.startPlaying(*jazz);
    mainThread.runPending();
    ASSERT_TRUE(nowPlayingCenter.info().has_value());
    EXPECT_EQ(nowPlayingCenter.playbackState(), platform::NowPlayingPlaybackState::playing);
}

TEST_F(StatusBarFixture, AlertsOfferSettingsOnlyWhenAsked)
{
    makeController();
    controller->showAlert("The disk is full.", "Recording Could Not Be Saved", false);
    // Passing true adds "Open Settings" after OK. The first alert, passed false, keeps OK alone.
    controller->showAlert("Choose another folder.", "Recording Failed", true);
    ASSERT_EQ(alerts.alerts.size(), 2u);
    EXPECT_EQ(alerts.alerts[0], (platform::WarningAlert{"Recording Could Not Be Saved", "The disk is full.", {"OK"}}));
    EXPECT_EQ(alerts.alerts[1].buttons, (std::vector<std::string>{"OK", "Open Settings"}));
}

} // namespace
} // namespace tovalune::test

namespace tovalune::test {
namespace {

TEST_F(StatusBarFixture, NowPlayingShowsTheLogoOfTheStationShownAlsoWhenItFailedToStart)
{
    auto jazz = addStation("Jazz", 1);
    auto broken = addStation("Broken", 2, "radio.example/no-scheme");
    jazz->setDirectoryFaviconURLString("https://logos.example/jazz.png");
    broken->setDirectoryFaviconURLString("https://logos.example/broken.png");
    ASSERT_TRUE(container->mainContext().save().ok());
    makeController();

    controller->play(*jazz);
    player.startPlaying(*jazz);
    mainThread.runPending();
    ASSERT_FALSE(artwork.requestedLogos.empty());
    EXPECT_EQ(artwork.requestedLogos.back(), "https://logos.example/jazz.png");

    // Broken's address has no scheme, so playback fails at once with "Invalid stream URL". The
    // last station remains Jazz, yet the logo requested is Broken's, the station now shown.
    controller->play(*broken); // fails at once: no current station, the last one is still Jazz
    mainThread.runPending();
    EXPECT_EQ(player.playbackStatus(), PlaybackStatus::failed("Broken", "Invalid stream URL"));
    EXPECT_EQ(player.lastStationID(), jazz->persistentModelID());
    EXPECT_EQ(artwork.requestedLogos.back(), "https://logos.example/broken.png");
}

} // namespace
} // namespace tovalune::test
