// The status item's image, opacity and tool tip: a flash over a recording over the player's
// status, and the pulse while a station connects or buffers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "shell/tray/status_icon_pulse.h"
#include "status_bar_fixture.h"

namespace tovalune::test {
namespace {

using std::chrono::milliseconds;

// One pulse frame; the parameterised test below counts frames in these steps.
constexpr milliseconds kFrame = StatusIconPulse::kFrameInterval;

platform::StatusItemImage resting(std::string description, double opacity = 1.0)
{
    // An empty symbol name shows the program icon, as PrintTo prints it.
    return platform::StatusItemImage{{}, std::move(description), opacity};
}

// Samples the cycle at 0, a quarter, a half and the whole of 1800 ms; at 450 ms the opacity is
// 0.825, midway between 1.0 and 0.65.
TEST(StatusIconPulse, OpacitySwingsFromFullTo065AndBackEvery18Seconds)
{
    EXPECT_DOUBLE_EQ(StatusIconPulse::opacityAt(milliseconds(0)), 1.0);
    EXPECT_NEAR(StatusIconPulse::opacityAt(milliseconds(450)), 0.825, 1e-9);
    EXPECT_NEAR(StatusIconPulse::opacityAt(milliseconds(900)), 0.65, 1e-9);
    EXPECT_NEAR(StatusIconPulse::opacityAt(milliseconds(1800)), 1.0, 1e-9);
}

// Which recording state, if any, a case puts the player into after setting its playback status.
enum class Recorder { idle, recording, finishing };

struct IconCase {
    const char* name;
    PlaybackStatus status;
    std::optional<std::string> title;
    Recorder recorder;
    platform::StatusItemImage image;
    std::string toolTip;
    bool pulses;
};

void PrintTo(const IconCase& iconCase, std::ostream* out)
{
    *out << iconCase.name;
}

class StatusIconCases : public StatusBarFixture, public ::testing::WithParamInterface<IconCase> {};

// Sets the title, status and recorder state in that order, lets the queued jobs run, then checks
// the image and tool tip and whether 880 ms of clock adds pulse frames.
TEST_P(StatusIconCases, ShowTheImageAndToolTipOfTheState)
{
    const IconCase& expected = GetParam();
    auto jazz = addStation("Jazz", 1);
    makeController();
    player.setTrackTitle(expected.title);
    player.setState(expected.status, jazz->persistentModelID(), false);
    // The recording start comes from the manual clock, so the time is the test's own and not the
    // machine's.
    if (expected.recorder == Recorder::recording)
        player.setRecordingState(BroadcastRecordingState::recording("Jazz", mainThread.manualClock().wallNow()));
    else if (expected.recorder == Recorder::finishing)
        player.setRecordingState(BroadcastRecordingState::finishing("Jazz"));
    mainThread.runPending();

    EXPECT_EQ(statusItem->image(), expected.image);
    EXPECT_EQ(statusItem->toolTip(), expected.toolTip);

    // Frames already shown are counted first, so only frames added by advancing the clock are
    // measured.
    const std::size_t shown = statusItem->images().size();
    mainThread.advance(milliseconds(880));
    if (expected.pulses) {
        // 880 ms at 80 ms a frame gives 11 new frames, and the last one carries opacityAt(880 ms).
        EXPECT_EQ(statusItem->images().size(), shown + 11) << "a frame every 80 ms";
        EXPECT_NEAR(statusItem->image().opacity, StatusIconPulse::opacityAt(milliseconds(880)), 1e-9);
        EXPECT_EQ(statusItem->image().accessibilityDescription, expected.image.accessibilityDescription);
    } else {
        EXPECT_EQ(statusItem->images().size(), shown) << "no pulse";
    }
}

const PlaybackStatus kFailed = PlaybackStatus::failed("Jazz", "The server did not answer.");

// The cases show a recording overriding a connecting or buffering pulse, while finishing falls
// back to the player's status and keeps pulsing; each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    States, StatusIconCases,
    ::testing::Values(
        IconCase{"Connecting", PlaybackStatus::connecting("Jazz"), std::nullopt, Recorder::idle, resting("Connecting"),
                 "Tovalune — connecting to Jazz", true},
        IconCase{"Buffering", PlaybackStatus::waiting("Jazz"), std::nullopt, Recorder::idle, resting("Buffering"),
                 "Tovalune — buffering Jazz", true},
        IconCase{"PlayingWithoutTitle", PlaybackStatus::playing("Jazz"), std::nullopt, Recorder::idle,
                 resting("Tovalune"), "Tovalune — right-click to stop Jazz", false},
        IconCase{"PlayingWithTitle", PlaybackStatus::playing("Jazz"), "Nina Simone - Sinnerman", Recorder::idle,
                 resting("Tovalune"), "Tovalune — Jazz\nNina Simone - Sinnerman", false},
        IconCase{"Failed", kFailed, std::nullopt, Recorder::idle, resting("Tovalune"),
                 "Tovalune — Jazz failed: The server did not answer.", false},
        IconCase{"Stopped", PlaybackStatus::stopped(), std::nullopt, Recorder::idle, resting("Tovalune"),
                 "Tovalune — right-click to play", false},
        IconCase{"RecordingWhileBuffering", PlaybackStatus::waiting("Jazz"), std::nullopt, Recorder::recording,
                 platform::StatusItemImage{"record.circle.fill", "Recording broadcast"}, "Tovalune — recording Jazz",
                 false},
        IconCase{"RecordingWhilePlayingWithTitle", PlaybackStatus::playing("Jazz"), "Some Song", Recorder::recording,
                 platform::StatusItemImage{"record.circle.fill", "Recording broadcast"}, "Tovalune — recording Jazz",
                 false},
        IconCase{"FinishingFollowsTheStatus", PlaybackStatus::waiting("Jazz"), std::nullopt, Recorder::finishing,
                 resting("Buffering"), "Tovalune — buffering Jazz", true}),
    [](const ::testing::TestParamInfo<IconCase>& info) { return info.param.name; });

TEST_F(StatusBarFixture, ConnectingThenBufferingKeepsThePulseAndChangesOnlyTheDescription)
{
    auto jazz = addStation("Jazz", 1);
    makeController();
    player.setState(PlaybackStatus::connecting("Jazz"), jazz->persistentModelID(), false);
    mainThread.runPending();
    // Five frames is 400 ms into the pulse.
    mainThread.advance(5 * kFrame);
    const double before = statusItem->image().opacity;
    EXPECT_NEAR(before, StatusIconPulse::opacityAt(5 * kFrame), 1e-9);

    player.setState(PlaybackStatus::waiting("Jazz"), jazz->persistentModelID(), false);
    mainThread.runPending();
    // Switching to buffering keeps the current opacity and changes only the description.
    EXPECT_EQ(statusItem->image(), resting("Buffering", before)) << "no jump";
    mainThread.advance(kFrame);
    // The next frame is at six frames from the connecting start, not one frame from the switch.
    EXPECT_EQ(statusItem->image(), resting("Buffering", StatusIconPulse::opacityAt(6 * kFrame)))
        << "the pulse goes on from its own start";

    // Playing ends it at full opacity.
    player.setState(PlaybackStatus::playing("Jazz"), jazz->persistentModelID(), true);
    mainThread.runPending();
    EXPECT_EQ(statusItem->image(), resting("Tovalune"));
    const std::size_t shown = statusItem->images().size();
    // Ten more frames add no image, so no pulse is running.
    mainThread.advance(10 * kFrame);
    EXPECT_EQ(statusItem->images().size(), shown);
}

TEST_F(StatusBarFixture, AFlashWhileConnectingStopsThePulseWhichRestartsFromFullOpacity)
{
    auto jazz = addStation("Jazz", 1);
    makeController();
    player.setState(PlaybackStatus::connecting("Jazz"), jazz->persistentModelID(), false);
    mainThread.runPending();
    mainThread.advance(7 * kFrame);
    // Seven frames is 560 ms, far enough down the cycle for the check below.
    ASSERT_LT(statusItem->image().opacity, 0.8);

    controller->flashIcon("heart.fill", "Added to Favorites");
    EXPECT_EQ(statusItem->image(), (platform::StatusItemImage{"heart.fill", "Added to Favorites", 1.0}));
    mainThread.advance(milliseconds(300));
    // A second flash at 300 ms restarts the flash's time, so the icon returns 600 ms after this
    // call, not after the first.
    controller->flashIcon("forward.fill", "Next Station");
    const std::size_t shown = statusItem->images().size();
    // At 599 ms the flash still holds and no pulse frame has been added.
    mainThread.advance(milliseconds(599));
    EXPECT_EQ(statusItem->images().size(), shown) << "no pulse frame under the flash";
    EXPECT_EQ(statusItem->image().symbolName, "forward.fill");

    mainThread.advance(milliseconds(1));
    EXPECT_EQ(statusItem->image(), resting("Connecting")) << "0.6 s after the second flash";
    mainThread.advance(kFrame);
    // One frame after the flash ends the opacity matches opacityAt(kFrame), so the pulse restarted
    // from full opacity.
    EXPECT_NEAR(statusItem->image().opacity, StatusIconPulse::opacityAt(kFrame), 1e-9) << "a new start time";
}

TEST_F(StatusBarFixture, AnAppearanceChangeRefreshesNowPlayingOnceAndRetintsTheSymbols)
{
    addStation("Jazz", 1);
    makeController();
    // A second of clock lets the launch's own Now Playing updates finish before they are counted.
    mainThread.advance(milliseconds(1000));
    const std::size_t atLaunch = nowPlayingCenter.infoUpdateCount();
    EXPECT_EQ(statusItem->appearances(), std::vector<platform::Appearance>{platform::Appearance::light});

    // The controller reads appearance through the lambda that makeController passed in, so
    // changing the field is what the next handleAppearanceChange sees.
    appearance = platform::Appearance::dark;
    controller->handleAppearanceChange();
    mainThread.runPending();
    EXPECT_EQ(nowPlayingCenter.infoUpdateCount(), atLaunch + 1);
    EXPECT_EQ(statusItem->appearances(),
              (std::vector<platform::Appearance>{platform::Appearance::light, platform::Appearance::dark}));

    appearance = platform::Appearance::light;
    controller->handleAppearanceChange();
    mainThread.runPending();
    // Going back to light counts as a change too, adding one more update.
    EXPECT_EQ(nowPlayingCenter.infoUpdateCount(), atLaunch + 2);
}

} // namespace
} // namespace tovalune::test
