#pragma once

// Watches whether the network path is usable. Reports once when started, then only when
// that changes or the transport medium changes. The program's monitor reads the desktop's
// network state (NetworkManager, else GLib); tests drive a fake. Main thread only.

#include <functional>

namespace tovalune::platform {

class PathMonitor {
public:
    using UpdateHandler = std::function<void(bool isSatisfied)>;

    virtual ~PathMonitor() = default;

    // The handler runs on the main thread, never inside this call.
    virtual void start(UpdateHandler handler) = 0;
};

} // namespace tovalune::platform
