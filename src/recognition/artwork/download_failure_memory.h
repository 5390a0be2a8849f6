#pragma once

// The addresses whose last download failed, each with the time its failed look-up began, so
// that a broken address is not asked for again and again. Plain value; the caller passes the
// time.

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace tovalune::recognition {

class DownloadFailureMemory {
public:
    // How long a failed address is refused before it is tried again.
    static constexpr std::chrono::seconds kRetryDelay{600};

    // Forgets every failure whose age at `now` is kRetryDelay or more.
    void forgetExpired(std::chrono::nanoseconds now);

    bool contains(const std::string& address) const;

    // Remembers the failure of the look-up of `address` that began at `lookupStart`.
    void remember(const std::string& address, std::chrono::nanoseconds lookupStart);

    std::size_t count() const { return failures_.size(); }

private:
    std::unordered_map<std::string, std::chrono::nanoseconds> failures_;
};

} // namespace tovalune::recognition
