/*
 * Builds the texts of the feedback and problem-report e-mails and turns them into something the
 * user's mail client or clipboard can take. SystemFacts::current gathers the operating system, the
 * build architecture and the language. FeedbackMessage::make and ProblemReport::make copy those
 * facts, together with the build information, into plain values whose body and subject methods
 * render them through joinedLines. A PreparedEmail with recipient, subject and body then becomes
 * either a mailto link or clipboard text. Problem reports carry an identifier from makeReportID
 * and a time cut to whole seconds, which formatReportDate prints in UTC.
 */
#include "shell/about/support_email.h"

#include <QLocale>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>

#include <array>
#include <cstdio>
#include <utility>

#include "net/percent_encoding.h"
#include "net/url.h"

namespace tovalune {

namespace {

constexpr std::string_view kUnknownLanguage = "Unknown";
constexpr std::string_view kDisplayName = "Tovalune";
// The program's texts are English only.
const std::vector<std::string> kProgramLanguages{"en"};
// Eight characters of the upper-case identifier are its first group, the part before the first
// hyphen.
constexpr std::size_t kReportIDInSubject = 8;

// A line feed goes only between neighbouring lines, so none ends the text. An empty string in the
// list becomes a blank line, and an empty list gives an empty string.
std::string joinedLines(std::initializer_list<std::string> lines)
{
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        if (!first)
            text += '\n';
        first = false;
        text += line;
    }
    return text;
}

} // namespace

SystemFacts SystemFacts::current()
{
    std::vector<std::string> interfaceLanguages;
    // uiLanguages lists the user's languages in order of preference. kProgramLanguages holds one
    // entry, so preferredLanguage answers with that entry and this list does not decide the
    // result.
    for (const QString& language : QLocale::system().uiLanguages())
        interfaceLanguages.push_back(language.toStdString());
    return SystemFacts{
        .systemVersion = QSysInfo::prettyProductName().toStdString(),
        .architecture = QSysInfo::buildCpuArchitecture().toStdString(),
        .language = preferredLanguage(kProgramLanguages, interfaceLanguages),
    };
}

std::string preferredLanguage(const std::vector<std::string>& programLanguages,
                              const std::vector<std::string>& interfaceLanguages)
{
    if (!programLanguages.empty())
        return programLanguages.front();
    if (!interfaceLanguages.empty())
        return interfaceLanguages.front();
    return std::string(kUnknownLanguage);
}

FeedbackMessage FeedbackMessage::make(std::string productName, AppBuildInfo buildInfo, const SystemFacts& system)
{
    return FeedbackMessage{
        .productName = std::move(productName),
        .buildInfo = std::move(buildInfo),
        .systemVersion = system.systemVersion,
        .language = system.language,
    };
}

std::string FeedbackMessage::body() const
{
    return joinedLines({
        "Hello,",
        "",
        "What would you like to say? An idea, something that works well, something that does not — anything is "
        "welcome.",
        "",
        "",
        "— About this copy of " + productName + " —",
        buildInfo.versionDetails(productName),
        "System: " + systemVersion,
        "Language: " + language,
    });
}

std::string FeedbackMessage::subject() const
{
    return productName + " feedback";
}

ProblemReport ProblemReport::make(const AppBuildInfo& buildInfo, const SystemFacts& system, std::string reportID,
                                  std::chrono::system_clock::time_point now)
{
    return ProblemReport{
        .reportID = std::move(reportID),
        .appVersion = buildInfo.version,
        .buildNumber = buildInfo.build,
        .channel = buildInfo.channel,
        .sourceRevision = buildInfo.sourceRevision,
        .systemVersion = system.systemVersion,
        .architecture = system.architecture,
        .language = system.language,
        .reportedAt = std::chrono::floor<std::chrono::seconds>(now),
    };
}

std::string ProblemReport::emailBody() const
{
    const std::string product(kDisplayName);
    return joinedLines({
        "Hello,",
        "",
        "What happened?",
        "",
        "",
        "What did you expect to happen?",
        "",
        "",
        "If " + product + " crashed, you may attach the details of the newest crash listed by:",
        "coredumpctl list tovalune",
        "",
        "In a terminal, “coredumpctl info” followed by that crash’s process ID shows its details. Please review "
        "any attachment before sending it.",
        "",
        "— System information —",
        product + ": " + appVersion + " (" + buildNumber + ") via " + std::string(displayName(channel)),
        "Source: " + sourceRevision.value_or("not recorded"),
        "System: " + systemVersion,
        "Architecture: " + architecture,
        "Language: " + language,
        "Reported: " + formatReportDate(reportedAt),
        "Report ID: " + reportID,
    });
}

std::string ProblemReport::subject() const
{
    // substr takes at most eight characters, so a shorter identifier appears whole.
    return std::string(kDisplayName) + " problem report " + reportID.substr(0, kReportIDInSubject);
}

std::string makeReportID()
{
    // A random UUID, printed without braces and upper-cased, gives the 8-4-4-4-12 form the header
    // describes.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::string formatReportDate(std::chrono::sys_seconds moment)
{
    // Flooring to days keeps the remainder between zero and one day, also for moments before the
    // epoch. For example, 90061 seconds after the epoch gives the day 1970-01-02 and a remainder
    // of 3661 seconds, printed as 1970-01-02T01:01:01Z.
    const auto day = std::chrono::floor<std::chrono::days>(moment);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(moment - day);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text.data();
}

std::optional<std::string> supportMailtoURL(const PreparedEmail& email)
{
    // An empty recipient yields no link at all, rather than a mailto with no address.
    if (email.recipient.empty())
        return std::nullopt;
    // The address as the path: an "@" may stand there, anything that could start a query or
    // fragment may not.
    const std::string link = "mailto:" + net::percentEncode(email.recipient, net::urlPathAllowed) +
                             "?subject=" + net::percentEncode(email.subject, net::unreserved) +
                             "&body=" + net::percentEncode(email.body, net::unreserved);
    // The assembled link must also parse as a URL; otherwise there is no link.
    if (!net::Url::parse(link))
        return std::nullopt;
    return link;
}

std::string emailClipboardText(const PreparedEmail& email)
{
    return "To: " + email.recipient + "\nSubject: " + email.subject + "\n\n" + email.body;
}

} // namespace tovalune
