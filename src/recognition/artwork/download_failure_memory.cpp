/*
 * Maps each failed address to its look-up start; expiry happens only in forgetExpired, so contains
 * ignores age until that runs.
 */
#include "recognition/artwork/download_failure_memory.h"

namespace tovalune::recognition {

void DownloadFailureMemory::forgetExpired(std::chrono::nanoseconds now) {
    // A failure from 100 s is erased when now is 700 s, since its age of 600 s reaches
    // kRetryDelay.
    std::erase_if(failures_, [now](const auto& failure) { return now - failure.second >= kRetryDelay; });
}

bool DownloadFailureMemory::contains(const std::string& address) const {
    return failures_.contains(address);
}

void DownloadFailureMemory::remember(const std::string& address, std::chrono::nanoseconds lookupStart) {
    failures_.insert_or_assign(address, lookupStart);
}

} // namespace tovalune::recognition
