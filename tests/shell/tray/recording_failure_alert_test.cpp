/*
 * Tests the controller's fallback for recording failures that no notification showed. The message,
 * markup included, becomes a warning alert with a single OK button. The title is "Recording Could
 * Not Be Saved" when no path is given and "Recording Stopped" when a path to kept audio is given.
 * A copy of the fallback that is called after the controller is destroyed shows nothing.
 */
#include <gtest/gtest.h>

#include "status_bar_fixture.h"

namespace tovalune::test {
namespace {

class RecordingFailureAlertTest : public StatusBarFixture {};

TEST_F(RecordingFailureAlertTest, AFailureNoNotificationShowedBecomesAnAlert)
{
    makeController();
    ASSERT_TRUE(player.recordingFailureFallback);
    player.recordingFailureFallback("Could not save recording: <b>disk</b> full", std::nullopt);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], (platform::WarningAlert{"Recording Could Not Be Saved",
                                                        "Could not save recording: <b>disk</b> full", {"OK"}}));

    // A recording that ended early but kept its audio was saved after all.
    const std::string endedEarly = "Recording stopped because playback failed: Not found. The audio recorded so far "
                                   "was saved as \u201CJazz.mp3\u201D.";
    player.recordingFailureFallback(endedEarly, std::filesystem::path("/music/Jazz.mp3"));
    ASSERT_EQ(alerts.alerts.size(), 2u);
    EXPECT_EQ(alerts.alerts[1], (platform::WarningAlert{"Recording Stopped", endedEarly, {"OK"}}));

    // Once the controller is gone, nothing is shown.
    auto fallback = player.recordingFailureFallback;
    controller.reset();
    fallback("Waiting for the stream format", std::nullopt);
    EXPECT_EQ(alerts.alerts.size(), 2u);
}

}  // namespace
}  // namespace tovalune::test
