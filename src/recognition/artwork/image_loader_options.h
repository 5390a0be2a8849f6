#pragma once

// What a station logo or track artwork loader is made with. The shared loaders use the
// defaults; tests pass their own folder, clock and time-outs.

#include "concurrency/clock.h"
#include "recognition/artwork/image_download_session.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace tovalune::recognition {

struct ImageLoaderOptions {
    // Where responses are kept on disk; none keeps nothing on disk.
    std::optional<std::filesystem::path> diskCacheFolder;
    // Measures how long ago a download failed.
    std::reference_wrapper<const MonotonicClock> clock = std::cref(MonotonicClock::system());
    DownloadTimeouts timeouts;
};

} // namespace tovalune::recognition
