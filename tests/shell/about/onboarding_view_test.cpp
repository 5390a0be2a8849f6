// The welcome view: page moves and the footer's buttons, the cloud-import hint on the last
// page, reduced motion, the dots' spoken label, and screenshots of the first and last page.

#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include <memory>

#include "library/cloud_sync_status.h"
#include "library/resource_locator.h"
#include "shell/about/onboarding_view.h"
#include "support/fake_cloud_sync.h"
#include "support_view_fixture.h"

namespace tovalune::test {
namespace {

class OnboardingViewTest : public SupportViewTest {
protected:
    // The view gets the pages, records each onFinish argument in `finishes`, and reads reduced
    // motion from the flag captured here. No picture source is given.
    std::unique_ptr<OnboardingView> makeView(std::vector<OnboardingPage> pages, bool reduceMotion = false)
    {
        return std::make_unique<OnboardingView>(OnboardingDocument{std::move(pages)},
                                                OnboardingView::Services{
                                                    .onFinish = [this](bool skipped) { finishes.push_back(skipped); },
                                                    .cloudSync = *cloudSync,
                                                    .reduceMotion = [reduceMotion] { return reduceMotion; },
                                                    .picture = {},
                                                });
    }

    static std::vector<OnboardingPage> threePages()
    {
        return OnboardingDocument::parse("## One\n\nFirst.\n\n## Two\n\n- a\n- b\n\n## Three\n\nLast.\n");
    }

    QPushButton& button(const OnboardingView& view, const char* name)
    {
        auto* found = view.findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // True only when the widget exists and is not explicitly hidden. isHidden does not depend on
    // the window being on screen, so this works on views that are never shown.
    static bool shown(const QWidget& view, const char* name)
    {
        const auto* widget = view.findChild<QWidget*>(QString::fromLatin1(name));
        return widget != nullptr && !widget->isHidden();
    }

    std::shared_ptr<FakeCloudSyncBackend> backend = std::make_shared<FakeCloudSyncBackend>();
    // Unsettled until a test answers the account query.
    std::shared_ptr<CloudSyncStatus> cloudSync = CloudSyncStatus::make(mainThread, backend, true);
    std::vector<bool> finishes;
};

TEST_F(OnboardingViewTest, FooterFollowsThePages)
{
    const auto view = makeView(threePages());
    EXPECT_FALSE(button(*view, "onboardingBack").isEnabled());
    EXPECT_TRUE(shown(*view, "onboardingSkip"));
    EXPECT_EQ(button(*view, "onboardingContinue").text(), "Continue");

    // Skip on a middle page finishes with true but does not move the page, so Continue still goes
    // on to the last page.
    button(*view, "onboardingContinue").click();
    EXPECT_EQ(view->pageIndex(), 1);
    EXPECT_TRUE(button(*view, "onboardingBack").isEnabled());
    button(*view, "onboardingSkip").click();
    EXPECT_EQ(finishes, std::vector<bool>{true});

    button(*view, "onboardingContinue").click();
    EXPECT_EQ(view->pageIndex(), 2);
    EXPECT_FALSE(shown(*view, "onboardingSkip"));
    // On the last page, Skip is hidden and Continue reads Done. Done finishes with false and stays
    // on the last page.
    EXPECT_EQ(button(*view, "onboardingContinue").text(), "Done");
    button(*view, "onboardingContinue").click();
    EXPECT_EQ(finishes, (std::vector<bool>{true, false}));
    EXPECT_EQ(view->pageIndex(), 2);

    button(*view, "onboardingBack").click();
    button(*view, "onboardingBack").click();
    EXPECT_EQ(view->pageIndex(), 0);
    // Back on the first page and out-of-range setPage calls (3 for three pages, and -1) leave the
    // page where it is.
    view->showPreviousPage();
    view->setPage(3);
    view->setPage(-1);
    EXPECT_EQ(view->pageIndex(), 0);
    button(*view, "onboardingSkip").click();
    EXPECT_EQ(finishes, (std::vector<bool>{true, false, true}));
}

TEST_F(OnboardingViewTest, EmptyDocumentStillFinishes)
{
    // With no pages, the view still shows a welcome title, and Done finishes with false.
    const auto view = makeView({});
    EXPECT_EQ(view->findChildren<QLabel*>().size() >= 1, true);
    bool welcome = false;
    for (const QLabel* label : view->findChildren<QLabel*>())
        welcome = welcome || label->text() == "Welcome to Tovalune";
    EXPECT_TRUE(welcome);
    EXPECT_FALSE(button(*view, "onboardingBack").isEnabled());
    EXPECT_FALSE(shown(*view, "onboardingSkip"));
    EXPECT_EQ(button(*view, "onboardingContinue").text(), "Done");
    button(*view, "onboardingContinue").click();
    EXPECT_EQ(finishes, std::vector<bool>{false});
}

TEST_F(OnboardingViewTest, ImportHintOnlyOnTheLastPageWhileUnsettled)
{
    const auto view = makeView(threePages());
    // The import hint appears only on the last page, and only while the first cloud import is
    // unsettled.
    EXPECT_FALSE(shown(*view, "onboardingStationsIncoming"));
    view->advance();
    EXPECT_FALSE(shown(*view, "onboardingStationsIncoming"));
    view->advance();
    EXPECT_TRUE(shown(*view, "onboardingStationsIncoming"));

    // Answering "no account" and then running the queued main-thread work settles the import. The
    // hint then hides on the last page, which is already showing.
    ASSERT_TRUE(backend->answerAccountStatus(platform::CloudAccountStatus::noAccount));
    mainThread.runPending();
    ASSERT_TRUE(cloudSync->isFirstImportSettled());
    EXPECT_FALSE(shown(*view, "onboardingStationsIncoming"));
}

TEST_F(OnboardingViewTest, ReducedMotionChangesPagesWithoutTransition)
{
    // With motion, advance starts a transition. With reduced motion, the page index changes at
    // once and no transition runs.
    const auto moving = makeView(threePages(), false);
    moving->advance();
    EXPECT_TRUE(moving->isTransitionRunning());
    const auto still = makeView(threePages(), true);
    still->advance();
    EXPECT_EQ(still->pageIndex(), 1);
    EXPECT_FALSE(still->isTransitionRunning());
}

TEST_F(OnboardingViewTest, DotsSayWhichPage)
{
    const auto view = makeView(threePages());
    view->advance();
    const auto* dots = view->findChild<QWidget*>(QStringLiteral("onboardingPageDots"));
    ASSERT_NE(dots, nullptr);
    // The label counts from 1: after one advance the index is 1, which reads "Page 2 of 3".
    EXPECT_EQ(dots->accessibleName(), "Page 2 of 3");
}

TEST_F(OnboardingViewTest, ScreenshotsOfTheFirstAndLastPage)
{
    auto document = OnboardingDocument::load(ResourceLocator::bundled());
    ASSERT_TRUE(document.has_value());
    // Reduced motion is on, so each page change skips the transition before the screenshot is
    // taken.
    const auto view = makeView(document->pages, true);
    saveScreenshot(*view, "welcome-first.png");
    view->setPage(static_cast<int>(document->pages.size()) - 1);
    saveScreenshot(*view, "welcome-last.png");
}

} // namespace
} // namespace tovalune::test
