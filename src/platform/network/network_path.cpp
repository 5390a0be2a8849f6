/*
 * Decides which reachability counts as usable and filters the stream of paths down to changes
 * worth reporting.
 */
#include "platform/network/network_path.h"

namespace tovalune::platform {

bool isSatisfied(NetworkReachability reachability)
{
    switch (reachability) {
    case NetworkReachability::unknown:
    case NetworkReachability::site:
    case NetworkReachability::online:
        return true;
    case NetworkReachability::disconnected:
    case NetworkReachability::local:
        return false;
    }
    // Reached only for a value outside the enum; treated like unknown, as usable.
    return true;
}

std::optional<bool> NetworkPathReports::report(const NetworkPath& path)
{
    const bool satisfied = isSatisfied(path.reachability);
    // Both members start empty, so the first path never matches and is always reported; for
    // example online/wifi reports true, then site/wifi is dropped, then online/ethernet reports
    // true again.
    if (lastSatisfied_ == satisfied && lastTransport_ == path.transport)
        return std::nullopt;
    lastSatisfied_ = satisfied;
    lastTransport_ = path.transport;
    return satisfied;
}

} // namespace tovalune::platform
