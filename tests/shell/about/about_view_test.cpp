// The About view: what it shows for different builds, its support rows and links, the copy
// button's check mark, and a screenshot.

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <map>

#include "library/cloud_sync_status.h"
#include "library/resource_locator.h"
#include "platform/desktop/updater.h"
#include "shell/about/about_view.h"
#include "shell/about/onboarding_view.h"
#include "shell/about/support_window_contents.h"
#include "shell/windows/window_contents.h"
#include "support/fake_cloud_sync.h"
#include "support/shown_tool_tip.h"
#include "support/temp_dir.h"
#include "support_view_fixture.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using Values = std::map<std::string, std::string, std::less<>>;

class FakeUpdater final : public platform::Updater {
public:
    void checkForUpdates() override { ++checks; }
    std::string name() const override { return "Updater Kit"; }
    std::string projectURL() const override { return "https://updater.example.org/"; }
    // Goes up by one on each checkForUpdates call, so a test can tell that a button click reached
    // the updater.
    int checks = 0;
};

class AboutViewTest : public SupportViewTest {
protected:
    // Builds the view's content with a fixed version 2.1 and build 57. Resources such as
    // WhatsNew.md come from this test's own temporary folder, so a test sets the release notes by
    // writing that file before calling this.
    AboutContent content(BuildSettings settings, DistributionChannel channel,
                         std::optional<std::string> revision = std::nullopt)
    {
        return AboutContent::read(settings,
                                  AppBuildInfo{.version = "2.1", .build = "57", .sourceRevision = std::move(revision),
                                               .channel = channel},
                                  ResourceLocator::inFolder(resources.path()));
    }

    // Wires the view to the fixture's fakes: copied text goes into `copied`, opened links go to
    // the fake opener and alerts go to windowAlerts. The support actions get their own fixed build
    // info, always the website channel, apart from the content passed in, so email and support
    // text do not follow the channel under test.
    std::unique_ptr<AboutView> makeView(AboutContent about, platform::Updater* updater = nullptr,
                                        bool recognitionAvailable = false)
    {
        return std::make_unique<AboutView>(
            std::move(about),
            AboutView::Services{
                .mainThread = mainThread,
                .support =
                    SupportActions::Services{
                        .opener = opener,
                        .copyText = [this](const std::string& text) { copied.push_back(text); },
                        .supportEmailAddress = "support@tovalune.org",
                        .appStoreAppID = "1234567890",
                        .settings = [] { return BuildSettings(); },
                        .buildInfo = [] { return AppBuildInfo{"2.1", "57", std::nullopt, DistributionChannel::website}; },
                        .system = [] { return SystemFacts{"Debian", "x86_64", "en"}; },
                        .now = [] { return std::chrono::system_clock::now(); },
                        .makeReportID = makeReportID,
                    },
                .windowAlerts = windowAlerts,
                .updater = updater,
                .recognitionAvailable = recognitionAvailable,
            });
    }

    // Collects acknowledgement rows by object name and drops the 16-character "acknowledgement-"
    // prefix, so "acknowledgement-Spotify" yields "Spotify". The order is the one findChildren
    // returns, which the expected lists depend on.
    static std::vector<std::string> acknowledgements(const AboutView& view)
    {
        std::vector<std::string> names;
        for (const QWidget* row : view.findChildren<QWidget*>()) {
            if (row->objectName().startsWith(QStringLiteral("acknowledgement-")))
                names.push_back(row->objectName().mid(16).toStdString());
        }
        return names;
    }

    // Returns an empty string when the label is absent, so a missing label fails the text
    // comparison instead of crashing. Tests that expect a label to be absent check findChild for
    // null instead.
    static QString labelText(const AboutView& view, const char* name)
    {
        const auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QString();
    }

    // Temporary folder that content() reads resources from.
    TempDir resources;
};

TEST_F(AboutViewTest, PlainBuildShowsWhatItHas)
{
    resources.writeFile("WhatsNew.md", " \n");
    const auto view = makeView(content(BuildSettings(Values{{"Copyright", "  \n "}}), DistributionChannel::website));
    EXPECT_EQ(labelText(*view, "aboutProductName"), "Tovalune");
    EXPECT_EQ(labelText(*view, "aboutVersion"), "Version 2.1 (57) · Website");
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aboutCommit")), nullptr);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aboutCopyright")), nullptr);
    EXPECT_EQ(labelText(*view, "aboutReleaseNotes"), "No release notes were included with this build.");
    EXPECT_EQ(view->size(), QSize(480, 620));

    // With no revision, the copied line is just name, version, build in brackets, "via" and the
    // channel name.
    view->findChild<QToolButton*>(QStringLiteral("copyVersionDetails"))->click();
    EXPECT_EQ(copied, std::vector<std::string>{"Tovalune 2.1 (57) via Website"});
}

TEST_F(AboutViewTest, FullBuildShowsRevisionCopyrightAndNotes)
{
    resources.writeFile("WhatsNew.md", "# New\n\n- One\n");
    const auto view = makeView(content(BuildSettings(Values{{"ProductName", "Tovalune Beta"}, {"Copyright", " © 2025 Us \n"}}),
                                       DistributionChannel::development, "0123456789abcdef"));
    EXPECT_EQ(labelText(*view, "aboutProductName"), "Tovalune Beta");
    EXPECT_EQ(labelText(*view, "aboutCommit"), "Commit 0123456789");
    EXPECT_EQ(labelText(*view, "aboutCopyright"), "© 2025 Us");
    // Real notes render as separate labels inside the notes area, in place of the no-notes
    // message.
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("aboutReleaseNotes"))->findChild<QLabel*>(
                  QStringLiteral("releaseNotesBlock1")),
              nullptr);
    view->copyVersionDetails();
    EXPECT_EQ(copied, std::vector<std::string>{"Tovalune Beta 2.1 (57) via Development, 0123456789"});
}

TEST_F(AboutViewTest, OnlyStoreCopiesOfferARating)
{
    // Every channel keeps the feedback and problem buttons. Only the App Store channel adds a
    // rating button, which opens the store's review page built from the appStoreAppID given in
    // makeView.
    for (const auto channel : {DistributionChannel::appStore, DistributionChannel::testFlight,
                               DistributionChannel::website, DistributionChannel::development}) {
        const auto view = makeView(content(BuildSettings(), channel));
        auto* rate = view->findChild<QPushButton*>(QStringLiteral("rateTovalune"));
        EXPECT_EQ(rate != nullptr, channel == DistributionChannel::appStore) << displayName(channel);
        EXPECT_NE(view->findChild<QPushButton*>(QStringLiteral("sendFeedback")), nullptr);
        EXPECT_NE(view->findChild<QPushButton*>(QStringLiteral("reportProblem")), nullptr);
        if (rate != nullptr) {
            EXPECT_EQ(rate->text(), "Rate Tovalune…");
            rate->click();
            EXPECT_EQ(opener.opened.back(), "macappstore://apps.apple.com/app/id1234567890?action=write-review");
        }
    }
}

TEST_F(AboutViewTest, SupportButtonsPrepareEmails)
{
    const auto view = makeView(content(BuildSettings(), DistributionChannel::website));
    view->findChild<QPushButton*>(QStringLiteral("sendFeedback"))->click();
    view->findChild<QPushButton*>(QStringLiteral("reportProblem"))->click();
    // Each button opens one mailto link to the configured support address with a URL-encoded
    // subject. A successful open raises no alert.
    ASSERT_EQ(opener.opened.size(), 2u);
    EXPECT_TRUE(opener.opened[0].starts_with("mailto:support@tovalune.org?subject=Tovalune%20feedback&"));
    EXPECT_TRUE(opener.opened[1].starts_with("mailto:support@tovalune.org?subject=Tovalune%20problem%20report%20"));
    EXPECT_EQ(windowAlerts.count(), 0u);
}

// Without a mail client the offer to copy opens over the window and the click returns at once.
TEST_F(AboutViewTest, UnopenedEmailOffersToCopyWithoutBlocking)
{
    const auto view = makeView(content(BuildSettings(), DistributionChannel::website));
    // The fake opener is told to refuse mailto links, which the view answers with an offer to copy
    // the email.
    opener.refused = {"mailto"};
    view->findChild<QPushButton*>(QStringLiteral("sendFeedback"))->click();
    ASSERT_EQ(windowAlerts.count(), 1u);
    // The alert is still open after click() returns, so the offer does not block. Nothing is
    // copied until a choice is made.
    EXPECT_TRUE(windowAlerts.isLastOpen());
    EXPECT_EQ(windowAlerts.last().title, std::string(kEmailNotOpenedTitle));
    EXPECT_TRUE(copied.empty());
    windowAlerts.choose("Copy Email");
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0].find("support@tovalune.org"), std::string::npos);

    // A second refusal raises a new offer. Choosing Cancel copies nothing and closes it.
    view->findChild<QPushButton*>(QStringLiteral("reportProblem"))->click();
    windowAlerts.choose("Cancel");
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_FALSE(windowAlerts.isLastOpen());
}

TEST_F(AboutViewTest, OnlyServicesThisBuildUsesAreAcknowledged)
{
    // A development build with no updater and no recognition lists three services. The updates row
    // still exists but has no check button.
    const auto plain = makeView(content(BuildSettings(), DistributionChannel::development));
    EXPECT_EQ(acknowledgements(*plain), (std::vector<std::string>{"Radio Browser", "Apple Music", "Spotify"}));
    EXPECT_EQ(plain->findChild<QPushButton*>(QStringLiteral("checkForUpdates")), nullptr);
    EXPECT_NE(plain->findChild<QWidget*>(QStringLiteral("row-updates")), nullptr);

    FakeUpdater updater;
    // Recognition adds AudD right after Radio Browser, and the updater's own name comes last.
    const auto full = makeView(content(BuildSettings(), DistributionChannel::appStore), &updater, true);
    EXPECT_EQ(acknowledgements(*full),
              (std::vector<std::string>{"Radio Browser", "AudD", "Apple Music", "Spotify", "Updater Kit"}));
    full->findChild<QPushButton*>(QStringLiteral("checkForUpdates"))->click();
    EXPECT_EQ(updater.checks, 1);

    // A row is a link to its page.
    auto* spotify = full->findChild<QWidget*>(QStringLiteral("acknowledgement-Spotify"));
    ASSERT_NE(spotify, nullptr);
    EXPECT_EQ(test::shownToolTip(spotify->toolTip()), "https://www.spotify.com/");
    // The row is a plain widget, so the click is sent as a left-button press and release at one
    // point inside it. The page it opens arrives at the fake opener.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), spotify->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), spotify->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(spotify, &press);
    QApplication::sendEvent(spotify, &release);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://www.spotify.com/"});
}

TEST_F(AboutViewTest, CheckMarkGoesOneAndAHalfSecondsAfterEachClick)
{
    const auto view = makeView(content(BuildSettings(), DistributionChannel::website));
    // Timeline: the copy at 0 s sets the mark, and the copy at 1 s leaves the first reset in
    // place. So the mark clears at 1.5 s rather than 2.5 s and stays clear at 2.5 s.
    view->copyVersionDetails();
    EXPECT_TRUE(view->didCopyVersion());
    mainThread.advance(1s);
    view->copyVersionDetails();
    mainThread.advance(500ms);
    // The first click's reset ran; the second click started no new wait of its own for it.
    EXPECT_FALSE(view->didCopyVersion());
    mainThread.advance(1s);
    EXPECT_FALSE(view->didCopyVersion());
    EXPECT_EQ(copied.size(), 2u);
}

TEST_F(AboutViewTest, Screenshot)
{
    // Uses the bundled resources and a full 40-character revision, so the screenshot shows the
    // shipped release notes and a shortened commit.
    const auto view = makeView(
        AboutContent::read(BuildSettings(Values{{"Copyright", "© 2025 The Tovalune developers"}}),
                           AppBuildInfo{.version = "1.0.0", .build = "12",
                                        .sourceRevision = "3d8de87c0ffee0123456789abcdef0123456789a",
                                        .channel = DistributionChannel::website},
                           ResourceLocator::bundled()),
        nullptr, false);
    saveScreenshot(*view, "about.png");
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aboutScroll"));
    ASSERT_NE(scroll, nullptr);
    // Scrolls to the bottom so the second screenshot shows the part the first one cannot reach.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    saveScreenshot(*view, "about-scrolled.png");
}

} // namespace
} // namespace tovalune::test

namespace tovalune::test {
namespace {

TEST_F(SupportViewTest, ProgramContentsComeFromTheBuild)
{
    // Made through makeAboutContent, so the content comes from the running build and its bundled
    // resources: the default product name, the shipped release notes and the current version.
    auto about = makeAboutContent(AboutWindowServices{
        .mainThread = mainThread, .opener = opener, .alerts = windowAlerts, .recognitionAvailable = [] { return false; }});
    auto* view = dynamic_cast<AboutView*>(about.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->content().productName, "Tovalune");
    EXPECT_TRUE(view->content().hasReleaseNotes());
    EXPECT_EQ(view->content().buildInfo.version, AppBuildInfo::current().version);

    auto backend = std::make_shared<FakeCloudSyncBackend>();
    auto cloud = CloudSyncStatus::make(mainThread, backend, false);
    bool finished = false;
    // The bundled welcome document has three pages, as the onboarding document test checks. So two
    // advances reach the last page and a third calls onFinish.
    auto welcome = makeWelcomeContent(WelcomeWindowContext{.cloudSync = *cloud, .onFinish = [&](bool) { finished = true; }},
                                      [] { return true; });
    auto* onboarding = dynamic_cast<OnboardingView*>(welcome.get());
    ASSERT_NE(onboarding, nullptr);
    onboarding->advance();
    onboarding->advance();
    EXPECT_TRUE(onboarding->isLastPage());
    onboarding->advance();
    EXPECT_TRUE(finished);
}

} // namespace
} // namespace tovalune::test
