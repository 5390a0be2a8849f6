/*
 * Checks the conditions in a fixed order and returns the first one that fails as a log reason;
 * none means the prompt may be asked for.
 */
#include "shell/review/review_prompt_policy.h"

namespace tovalune {

std::optional<std::string> ReviewPromptPolicy::blockingReason(const State& state, DistributionChannel channel,
                                                              bool isPlaying, const std::string& version, Date now)
{
    if (channel != DistributionChannel::appStore)
        return "not a store copy (" + std::string(displayName(channel)) + ")";
    if (!isPlaying)
        return std::string("nothing is playing");
    // For example, 3 listening days gives "3 of 5 listening days".
    if (state.listeningDays < kRequiredListeningDays)
        return std::to_string(state.listeningDays) + " of 5 listening days";
    if (state.lastRequestedVersion == version)
        return "already asked for " + version;
    if (state.lastRequestedAt) {
        const auto sinceRequest = now - *state.lastRequestedAt;
        // For example, a request 2.7 days ago gives "asked 2 days ago", because the cast drops the
        // fraction.
        if (sinceRequest < kMinimumRequestInterval) {
            // Whole days, cut toward zero.
            const auto days = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<86'400>>>(
                sinceRequest);
            return "asked " + std::to_string(days.count()) + " days ago";
        }
    }
    // With no recorded first launch of this version, the settling check below cannot run, so the
    // request is refused.
    if (!state.versionFirstSeenAt)
        return "first launch of " + version + " not recorded";
    if (now - *state.versionFirstSeenAt < kVersionSettlingTime)
        return version + " was first launched less than a day ago";
    return std::nullopt;
}

} // namespace tovalune
