#pragma once

// What the network path monitor reports, as plain values: whether the path is usable
// ("satisfied") and which changes are worth a report.

#include <optional>

namespace tovalune::platform {

enum class NetworkReachability { unknown, disconnected, local, site, online };
enum class NetworkTransport { unknown, bluetooth, ethernet, wifi, cellular };

struct NetworkPath {
    NetworkReachability reachability = NetworkReachability::unknown;
    NetworkTransport transport = NetworkTransport::unknown;

    friend bool operator==(const NetworkPath&, const NetworkPath&) = default;
};

// Reaches the site or the internet; an unknown state counts as usable, so a backend that
// cannot tell never keeps playback from resuming.
bool isSatisfied(NetworkReachability reachability);

// Decides which paths are reported: the first, then only a change of satisfaction or of
// the transport medium. Address and route changes arrive as repeats and are dropped,
// since each satisfied report restarts a stream that is still connecting.
class NetworkPathReports {
public:
    // Whether the path is satisfied, when `path` is worth a report; none otherwise.
    std::optional<bool> report(const NetworkPath& path);

private:
    std::optional<bool> lastSatisfied_;
    std::optional<NetworkTransport> lastTransport_;
};

} // namespace tovalune::platform
