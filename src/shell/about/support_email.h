#pragma once

// The prepared e-mails of feedback and problem reports: their texts, the mailto link that
// hands them to the user's mail client, and what is copied when no mail client takes it.
// Nothing here sends anything.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/about/build_info.h"

namespace tovalune {

struct PreparedEmail {
    std::string recipient;
    std::string subject;
    std::string body;

    friend bool operator==(const PreparedEmail&, const PreparedEmail&) = default;
};

// What the e-mails say about the system.
struct SystemFacts {
    // The operating system's name and version ("Debian GNU/Linux 12 (bookworm)").
    std::string systemVersion;
    // The processor architecture the program was built for ("x86_64").
    std::string architecture;
    std::string language;

    static SystemFacts current();
};

// The languages the program ships come first ("en"), else the first user-interface language,
// else "Unknown".
std::string preferredLanguage(const std::vector<std::string>& programLanguages,
                              const std::vector<std::string>& interfaceLanguages);

struct FeedbackMessage {
    std::string productName;
    AppBuildInfo buildInfo;
    std::string systemVersion;
    std::string language;

    static FeedbackMessage make(std::string productName, AppBuildInfo buildInfo, const SystemFacts& system);

    // Nine lines, no line feed at the end.
    std::string body() const;
    // The product name and " feedback".
    std::string subject() const;

    friend bool operator==(const FeedbackMessage&, const FeedbackMessage&) = default;
};

struct ProblemReport {
    // Upper-case 8-4-4-4-12 hexadecimal digits.
    std::string reportID;
    std::string appVersion;
    std::string buildNumber;
    DistributionChannel channel = DistributionChannel::development;
    // Whole, not shortened.
    std::optional<std::string> sourceRevision;
    std::string systemVersion;
    std::string architecture;
    std::string language;
    std::chrono::sys_seconds reportedAt;

    static ProblemReport make(const AppBuildInfo& buildInfo, const SystemFacts& system, std::string reportID,
                              std::chrono::system_clock::time_point now);

    // Twenty-one lines, no line feed at the end.
    std::string emailBody() const;
    // "Tovalune problem report " and the first 8 characters of the report ID.
    std::string subject() const;
};

// A new random report identifier.
std::string makeReportID();

// "2025-03-04T05:06:07Z".
std::string formatReportDate(std::chrono::sys_seconds moment);

// "mailto:" the recipient, then "?subject=…&body=…" with every byte but the unreserved ones
// percent-encoded ("+" too). None when that is no valid address.
std::optional<std::string> supportMailtoURL(const PreparedEmail& email);

// What "Copy Email" puts on the clipboard: "To: " line, "Subject: " line, an empty line, the
// body.
std::string emailClipboardText(const PreparedEmail& email);

} // namespace tovalune
