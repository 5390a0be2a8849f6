// The store's review page: the store link first, the web page next, then one warning line
// and an alert that copies the web link; and the updater delegate's answers.

#include <gtest/gtest.h>

#include "concurrency/manual_main_thread.h"
#include "fake_url_opener.h"
#include "library/captured_log.h"
#include "shell/about/app_updater.h"
#include "shell/about/support_actions.h"
#include "support/recording_alert_presenter.h"

namespace tovalune::test {
namespace {

// Each open() builds a fresh SupportActions over the same fake opener, recording alerts and copy
// sink, so calls recorded by several opens accumulate in the fixture's members.
class ReviewPage : public ::testing::Test {
protected:
    void open()
    {
        SupportActions(SupportActions::Services{
                           .opener = opener,
                           .alerts = &alerts,
                           .copyText = [this](const std::string& text) { copied.push_back(text); },
                           .supportEmailAddress = "support@tovalune.org",
                           .appStoreAppID = "1234567890",
                       })
            .openAppStoreReviewPage();
    }

    ManualMainThread mainThread;
    // Declared after mainThread because it is built from it, and members are initialised in
    // declaration order.
    CapturedAppLog log{mainThread};
    FakeUrlOpener opener;
    RecordingAlertPresenter alerts;
    std::vector<std::string> copied;
};

TEST_F(ReviewPage, TheStoreLinkOpensFirst)
{
    open();
    EXPECT_EQ(opener.opened,
              std::vector<std::string>{"macappstore://apps.apple.com/app/id1234567890?action=write-review"});
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(ReviewPage, TheWebPageOpensWhenTheStoreDoesNot)
{
    // Refusing the store scheme makes the flow try the https page, which has the same app id and
    // query.
    opener.refused = {"macappstore"};
    open();
    EXPECT_EQ(opener.opened, (std::vector<std::string>{
                                 "macappstore://apps.apple.com/app/id1234567890?action=write-review",
                                 "https://apps.apple.com/app/id1234567890?action=write-review",
                             }));
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(ReviewPage, NeitherOpensOneWarningThenCopyLink)
{
    // With both schemes refused, one error line is logged under "general" and one alert is shown.
    // The recorder's default answer picks Copy Link, so the https link is copied.
    opener.refused = {"macappstore", "https"};
    open();
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, platform::LogType::error);
    EXPECT_EQ(entries[0].category, "general");
    EXPECT_EQ(entries[0].message, "neither the store link nor the browser opened "
                                  "https://apps.apple.com/app/id1234567890?action=write-review");
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], (platform::WarningAlert{
                                    .title = "Couldn’t Open the App Store",
                                    .message = "You can copy the link to the review page and open it yourself.",
                                    .buttons = {"Copy Link", "Cancel"},
                                }));
    EXPECT_EQ(copied, std::vector<std::string>{"https://apps.apple.com/app/id1234567890?action=write-review"});

    // Answer 1 is the second button, Cancel, so the second open copies nothing more.
    alerts.answer = 1;
    open();
    EXPECT_EQ(copied.size(), 1u);
}

TEST_F(ReviewPage, UpdaterDelegateShowsEveryScheduledUpdate)
{
    const AppUpdater updater;
    EXPECT_TRUE(updater.supportsGentleScheduledUpdateReminders());
    // With true, the call returns true and logs nothing.
    EXPECT_TRUE(updater.shouldHandleShowingScheduledUpdate("2.2", true));
    EXPECT_TRUE(log.messages().empty());
    // With false, the call still returns true but logs one default-type line naming the version.
    EXPECT_TRUE(updater.shouldHandleShowingScheduledUpdate("2.2", false));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"update 2.2 found; shown behind the listener's windows"});
    EXPECT_EQ(log.entries().at(0).type, platform::LogType::defaultType);
}

} // namespace
} // namespace tovalune::test
