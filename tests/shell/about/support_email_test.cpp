// The prepared e-mails: golden bodies, the mailto link decoded back, the clipboard text, and
// the flows through a mail client that fails or works.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "fake_url_opener.h"
#include "net/url.h"
#include "shell/about/support_actions.h"
#include "shell/about/support_email.h"
#include "support/recording_alert_presenter.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;

// Fixed system facts, so that the bodies below can be compared exactly.
const SystemFacts kSystem{.systemVersion = "Debian GNU/Linux 12 (bookworm)", .architecture = "x86_64", .language = "en"};

// Version 2.1, build 57, with the given source revision; the channel defaults to the website.
AppBuildInfo buildInfo(std::optional<std::string> revision, DistributionChannel channel = DistributionChannel::website)
{
    return AppBuildInfo{.version = "2.1", .build = "57", .sourceRevision = std::move(revision), .channel = channel};
}

// A fixed instant. Its 890 ms are dropped in the Reported line, which prints whole seconds with a
// Z suffix.
std::chrono::system_clock::time_point reportTime()
{
    return std::chrono::sys_days{std::chrono::year{2025} / 3 / 4} + 5h + 6min + 7s + 890ms;
}

TEST(SupportEmail, FeedbackBody)
{
    // The feedback body shows only the first ten characters of the 40-character revision, here
    // 0123456789, after a comma.
    const FeedbackMessage message =
        FeedbackMessage::make("Tovalune Beta", buildInfo("0123456789abcdef0123456789abcdef01234567"), kSystem);
    EXPECT_EQ(message.subject(), "Tovalune Beta feedback");
    EXPECT_EQ(message.body(),
              "Hello,\n"
              "\n"
              "What would you like to say? An idea, something that works well, something that does not — anything "
              "is welcome.\n"
              "\n"
              "\n"
              "— About this copy of Tovalune Beta —\n"
              "Tovalune Beta 2.1 (57) via Website, 0123456789\n"
              "System: Debian GNU/Linux 12 (bookworm)\n"
              "Language: en");
    // Without a revision, the version line ends right after the channel, with no comma.
    const FeedbackMessage plain = FeedbackMessage::make("Tovalune", buildInfo(std::nullopt), kSystem);
    EXPECT_TRUE(plain.body().ends_with("Tovalune 2.1 (57) via Website\nSystem: Debian GNU/Linux 12 (bookworm)\n"
                                       "Language: en"));
}

TEST(SupportEmail, ProblemReportBody)
{
    const std::string revision = "0123456789abcdef0123456789abcdef01234567";
    // The subject ends with the report ID's first group, the eight characters before the first
    // dash. Unlike the feedback body, the report body shows the full revision.
    const ProblemReport report = ProblemReport::make(buildInfo(revision, DistributionChannel::appStore), kSystem,
                                                     "1B4E28BA-2FA1-11D2-883F-0016D3CCA427", reportTime());
    EXPECT_EQ(report.subject(), "Tovalune problem report 1B4E28BA");
    EXPECT_EQ(report.emailBody(),
              "Hello,\n"
              "\n"
              "What happened?\n"
              "\n"
              "\n"
              "What did you expect to happen?\n"
              "\n"
              "\n"
              "If Tovalune crashed, you may attach the details of the newest crash listed by:\n"
              "coredumpctl list tovalune\n"
              "\n"
              "In a terminal, “coredumpctl info” followed by that crash’s process ID shows its details. Please "
              "review any attachment before sending it.\n"
              "\n"
              "— System information —\n"
              "Tovalune: 2.1 (57) via App Store\n"
              "Source: 0123456789abcdef0123456789abcdef01234567\n"
              "System: Debian GNU/Linux 12 (bookworm)\n"
              "Architecture: x86_64\n"
              "Language: en\n"
              "Reported: 2025-03-04T05:06:07Z\n"
              "Report ID: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    const ProblemReport unrecorded =
        ProblemReport::make(buildInfo(std::nullopt), kSystem, "1B4E28BA-2FA1-11D2-883F-0016D3CCA427", reportTime());
    // A missing revision prints "not recorded" on the Source line instead of omitting the line.
    EXPECT_NE(unrecorded.emailBody().find("\nSource: not recorded\n"), std::string::npos);
}

TEST(SupportEmail, ReportIDsAreNewUpperCaseUUIDs)
{
    // Two calls must give different IDs. The first is checked for 36 characters with dashes at 8,
    // 13, 18 and 23, and for having no lower-case hex letters.
    const std::string first = makeReportID();
    const std::string second = makeReportID();
    EXPECT_NE(first, second);
    ASSERT_EQ(first.size(), 36u);
    for (const std::size_t dash : {8u, 13u, 18u, 23u})
        EXPECT_EQ(first[dash], '-');
    EXPECT_EQ(first.find_first_of("abcdef"), std::string::npos);
}

TEST(SupportEmail, LanguageFallsBackToTheInterfaceThenUnknown)
{
    // The first list wins when it is not empty. Otherwise the first entry of the second list is
    // used, and with both lists empty the text "Unknown".
    EXPECT_EQ(preferredLanguage({"en"}, {"de-DE"}), "en");
    EXPECT_EQ(preferredLanguage({}, {"de-DE", "en"}), "de-DE");
    EXPECT_EQ(preferredLanguage({}, {}), "Unknown");
    // The current facts must report en, so the test's environment has to provide that language.
    EXPECT_EQ(SystemFacts::current().language, "en");
}

TEST(SupportEmail, MailtoLinkCarriesTheTextsUnchanged)
{
    // The subject and body hold every character with meaning in a query (& = + # %), plus a
    // newline and a non-ASCII letter.
    const PreparedEmail email{"support@tovalune.org", "Q&A = 1+1 #2", "50% done\nüber & = + # %\n"};
    const auto link = supportMailtoURL(email);
    ASSERT_TRUE(link.has_value());
    // Each such character is percent-encoded: a space as %20 rather than +, a newline as %0A, and
    // ü as its two UTF-8 bytes.
    EXPECT_EQ(*link, "mailto:support@tovalune.org?subject=Q%26A%20%3D%201%2B1%20%232"
                     "&body=50%25%20done%0A%C3%BCber%20%26%20%3D%20%2B%20%23%20%25%0A");
    const auto parsed = net::Url::parse(*link);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->scheme(), "mailto");
    EXPECT_EQ(parsed->path(), "support@tovalune.org");
    // Parsing the link back must give exactly the original subject and body, so the encoding loses
    // nothing.
    EXPECT_EQ(parsed->queryItems(), (std::vector<net::QueryItem>{{"subject", email.subject}, {"body", email.body}}));
    // An empty recipient gives no link at all.
    EXPECT_EQ(supportMailtoURL(PreparedEmail{"", "s", "b"}), std::nullopt);
    // A recipient cannot add query items of its own.
    const auto sneaky = supportMailtoURL(PreparedEmail{"a@b.org?cc=c@d.org", "s", "b"});
    ASSERT_TRUE(sneaky.has_value());
    // The recipient's own ?cc=… part does not show up as a third item.
    EXPECT_EQ(net::Url::parse(*sneaky)->queryItems().size(), 2u);
}

// Every input of SupportActions is fixed here (development channel, no revision, fixed system
// facts and time) except the report ID generator, which is the real makeReportID.
class SupportFlows : public ::testing::Test {
protected:
    SupportActions actions()
    {
        // A new SupportActions is built on each call. Only the fakes and copied are shared between
        // calls.
        return SupportActions(SupportActions::Services{
            .opener = opener,
            .alerts = &alerts,
            .copyText = [this](const std::string& text) { copied.push_back(text); },
            .supportEmailAddress = "support@tovalune.org",
            .appStoreAppID = "1234567890",
            .settings = [] { return BuildSettings(); },
            .buildInfo = [] { return buildInfo(std::nullopt, DistributionChannel::development); },
            .system = [] { return kSystem; },
            .now = reportTime,
            .makeReportID = makeReportID,
        });
    }

    FakeUrlOpener opener;
    RecordingAlertPresenter alerts;
    std::vector<std::string> copied;
};

TEST_F(SupportFlows, OpenedMailClientNeedsNoAlert)
{
    actions().openFeedbackEmail();
    ASSERT_EQ(opener.opened.size(), 1u);
    // The link starts with the encoded subject and the body's first word, with the comma encoded
    // as %2C.
    EXPECT_TRUE(opener.opened[0].starts_with("mailto:support@tovalune.org?subject=Tovalune%20feedback&body=Hello%2C"));
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(SupportFlows, WithoutMailClientTheEmailCanBeCopied)
{
    // With mailto refused, the problem report flow shows the copy alert, and the default answer
    // copies the email.
    opener.refused = {"mailto"};
    actions().openProblemReportEmail();
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], (platform::WarningAlert{
                                    .title = "Couldn’t Open an Email App",
                                    .message = "You can copy the prepared email and send it to support@tovalune.org.",
                                    .buttons = {"Copy Email", "Cancel"},
                                }));
    ASSERT_EQ(copied.size(), 1u);
    // The refused link is still recorded in opened, so its query items give the exact subject and
    // body to compare with the copied text.
    const auto link = net::Url::parse(opener.opened.at(0));
    ASSERT_TRUE(link.has_value());
    const auto items = link->queryItems();
    // The copied text is a To line, a Subject line, a blank line and then the body.
    EXPECT_EQ(copied[0], "To: support@tovalune.org\nSubject: " + *items.at(0).value + "\n\n" + *items.at(1).value);
    // The subject and the last line carry the same report.
    const std::string& subject = *items.at(0).value;
    // substr(size - 8) takes the eight-character ID group at the end of the subject; the body's
    // Report ID line must begin with it.
    EXPECT_NE(copied[0].find("\nReport ID: " + subject.substr(subject.size() - 8)), std::string::npos);
    // The copied text ends without a trailing newline.
    EXPECT_FALSE(copied[0].ends_with("\n"));

    alerts.answer = 1;
    actions().openFeedbackEmail();
    // With answer 1 (Cancel), the feedback flow still shows its alert but copies nothing.
    EXPECT_EQ(alerts.alerts.size(), 2u);
    EXPECT_EQ(copied.size(), 1u);
}

TEST_F(SupportFlows, TwoReportsDiffer)
{
    actions().openProblemReportEmail();
    actions().openProblemReportEmail();
    ASSERT_EQ(opener.opened.size(), 2u);
    const auto first = net::Url::parse(opener.opened[0])->queryItems();
    const auto second = net::Url::parse(opener.opened[1])->queryItems();
    // The time and the other facts are fixed, so only the fresh report ID can make the two
    // subjects and bodies differ.
    EXPECT_NE(first.at(0).value, second.at(0).value);
    EXPECT_NE(first.at(1).value, second.at(1).value);
}

} // namespace
} // namespace tovalune::test
