#pragma once

// Whether a finished recording is kept. The recording check decides first; when it refuses the
// file, or gives no answer in time, decoding settles it: a file is removed only when nothing
// decodes from it, because hours of audio may be at stake and a busy machine may be slow to
// answer. Blocks for as long as the check and the decoding take (seconds).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "recording/locked_partial_file.h"
#include "recording/recording_validation.h"

namespace tovalune {

struct RecordingJudgement {
    enum class Verdict {
        keep,
        remove,
        // Asked to stop before decoding could settle it.
        notJudged,
    };
    Verdict verdict = Verdict::keep;
    // keep: what the steps before and the check found, when the file is kept all the same
    // ("; " between them); empty when nothing was. remove: why.
    std::string note{};

    friend bool operator==(const RecordingJudgement&, const RecordingJudgement&) = default;
};

inline constexpr std::string_view kNoWholeOggPage = "no whole Ogg page";
inline constexpr std::string_view kNoAudioDecodes = "no audio decodes";
inline constexpr std::string_view kRefusedButDecodes = "the recording check failed, but its audio decodes";
inline constexpr std::string_view kRefusedUndecided = "the recording check failed, and decoding gave no answer";

// The steps a stopped recording and a leftover share. `endOggFirst`: the lock of an Ogg file whose
// writer never ended it, which is first ended after its last whole page (what that finds is
// noted, and "no whole Ogg page" becomes the reason when nothing decodes). `shouldStop` goes to
// the repair, the check and the decoding, and is asked between them: a file whose judgement it
// cut short is `notJudged`, and left as it was.
RecordingJudgement judgeRecording(const std::filesystem::path& file, std::string_view fileExtension,
                                  const RecordingValidator& validator, const StopRequest& shouldStop = {},
                                  const LockedPartialFile* endOggFirst = nullptr);

}  // namespace tovalune
