#pragma once

// Recordings a crash cut off: their hidden partial files stay in the recordings folder, and
// nothing else would ever show or remove them. An Ogg file is first ended after its last
// whole page (its writer never wrote the end of the stream). Then each is checked as a
// stopped recording is and moved to its final name, or to the next free name beside it when
// that is taken, never over an existing file. Hours of audio may be at stake: a file is
// removed only when it holds no audio at all (too short, or nothing decodes); one that a
// stricter check refuses but that decodes, or that cannot be judged, is saved all the same.
// Files of a recording that still runs (they are locked) are left alone; the pass runs at start,
// before anything records.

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
    // removed, kept: why. saved: empty, or what a check found that did not stop the saving.
    std::string reason{};

    friend bool operator==(const LeftoverRecording&, const LeftoverRecording&) = default;
};

// Finishes every leftover partial file of ours in `folder` and logs each outcome. Blocks
// while `validator` runs (seconds per file). `shouldStop` is asked before each file and
// throughout every step of it (the Ogg repair, the check, the decoding); a file it stops is
// left as it is for later.
std::vector<LeftoverRecording> finishLeftoverRecordings(const std::filesystem::path& folder,
                                                        const RecordingValidator& validator,
                                                        const StopRequest& shouldStop = {});

}  // namespace tovalune
