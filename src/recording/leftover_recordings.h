#pragma once

// Recordings a crash cut off: their hidden partial files stay in the recordings folder, and
// nothing else would ever show or remove them. Each is finished as a stopped recording is:
// checked, then moved to its final name, never over an existing file; a file that does not
// pass is removed. Files of a recording that still runs (they are locked) are left alone.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "recording/recording_validation.h"

namespace tovalune {

struct LeftoverRecording {
    enum class Outcome { saved, removed, kept };

    std::filesystem::path partialFile;
    Outcome outcome = Outcome::kept;
    // saved: the final file.
    std::filesystem::path finalFile{};
    // removed, kept: why, as the user would be told.
    std::string reason{};

    friend bool operator==(const LeftoverRecording&, const LeftoverRecording&) = default;
};

// Finishes every leftover partial file of ours in `folder` and logs each outcome. Blocks
// while `validator` runs (seconds per file). `shouldStop` is asked before each file.
std::vector<LeftoverRecording> finishLeftoverRecordings(const std::filesystem::path& folder,
                                                        const RecordingValidator& validator,
                                                        const std::function<bool()>& shouldStop = {});

}  // namespace tovalune
