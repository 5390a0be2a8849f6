#pragma once

// Whether the store's rating prompt may be asked for now: only in a store copy, only while
// something plays, after five listening days, once per version and once in 120 days, and
// not on the first day of a version. Pure decision logic; the reason not to ask is logged.

#include <chrono>
#include <optional>
#include <string>

#include "shell/about/build_info.h"

namespace tovalune {

struct ReviewPromptPolicy {
    using Date = std::chrono::system_clock::time_point;

    static constexpr int kRequiredListeningDays = 5;
    static constexpr std::chrono::seconds kMinimumRequestInterval{10'368'000}; // 120 days
    static constexpr std::chrono::seconds kVersionSettlingTime{86'400};

    struct State {
        std::int64_t listeningDays = 0;
        std::optional<Date> versionFirstSeenAt;
        std::optional<Date> lastRequestedAt;
        std::optional<std::string> lastRequestedVersion;

        friend bool operator==(const State&, const State&) = default;
    };

    // None: the prompt may be requested.
    static std::optional<std::string> blockingReason(const State& state, DistributionChannel channel, bool isPlaying,
                                                     const std::string& version, Date now);
};

} // namespace tovalune
