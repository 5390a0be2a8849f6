#pragma once

// Ends an Ogg recording whose end-of-stream page was never written (a crash, or a recording that
// ended early when the remuxer could not end it) after its last whole page, and logs the repair.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "recording/locked_partial_file.h"

namespace tovalune {

struct OggRecordingEnding {
    // What a decoder must judge: no whole page, damage inside, a file not ours to rewrite, a
    // failed write. Empty when the file is a whole stream now.
    std::string note{};
    // Asked to stop before it was done; nothing was written.
    bool stopped = false;
};

OggRecordingEnding endOggRecording(const LockedPartialFile& file, const std::filesystem::path& path,
                                   const std::function<bool()>& shouldStop = {});

}  // namespace tovalune
