#include <gtest/gtest.h>

#include "status_bar_fixture.h"

namespace tovalune::test {
namespace {

class RecordingFailureAlertTest : public StatusBarFixture {};

TEST_F(RecordingFailureAlertTest, AFailureNoNotificationShowedBecomesAnAlert)
{
    makeController();
    ASSERT_TRUE(player.recordingFailureFallback);
    player.recordingFailureFallback("Could not save recording: <b>disk</b> full");
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], (platform::WarningAlert{"Recording Could Not Be Saved",
                                                        "Could not save recording: <b>disk</b> full", {"OK"}}));

    // Once the controller is gone, nothing is shown.
    auto fallback = player.recordingFailureFallback;
    controller.reset();
    fallback("Waiting for the stream format");
    EXPECT_EQ(alerts.alerts.size(), 1u);
}

}  // namespace
}  // namespace tovalune::test
