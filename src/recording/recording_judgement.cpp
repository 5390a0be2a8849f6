/*
 * Decides whether a finished recording is kept or removed, in up to three steps. An optional pass
 * ends an unfinished Ogg file, then the validator runs, and only when the validator refuses is the
 * file's first audio decoded. Notes from the steps are joined into the kept result. A stop seen
 * between steps yields notJudged rather than a guess.
 */
#include "recording/recording_judgement.h"

#include "platform/media/gst_audio_file_probe.h"
#include "recording/ogg_recording_ending.h"

namespace tovalune {

namespace {

// Joins notes with "; " so that no separator ever leads: "" then "a" gives "a", "a" then "b" gives
// "a; b", and an empty finding adds nothing.
void appendNote(std::string& notes, std::string_view found)
{
    if (found.empty())
        return;
    if (!notes.empty())
        notes += "; ";
    notes += found;
}

}  // namespace

RecordingJudgement judgeRecording(const std::filesystem::path& file, std::string_view fileExtension,
                                  const RecordingValidator& validator, const StopRequest& shouldStop,
                                  const LockedPartialFile* endOggFirst)
{
    using Verdict = RecordingJudgement::Verdict;
    // An empty StopRequest counts as never stopping.
    const auto stopRequested = [&shouldStop] { return shouldStop && shouldStop(); };
    // What the Ogg repair found.
    std::string foundBefore;
    if (endOggFirst) {
        OggRecordingEnding ending = endOggRecording(*endOggFirst, file, shouldStop);
        // A stopped repair ends the judgement before the validator runs.
        if (ending.stopped)
            return {.verdict = Verdict::notJudged};
        foundBefore = std::move(ending.note);
    }
    // Without a validator the file is kept untested, and the repair's note survives in either
    // case.
    if (!validator || validator(file, fileExtension, shouldStop))
        return {.verdict = Verdict::keep, .note = std::move(foundBefore)};
    if (stopRequested())
        return {.verdict = Verdict::notJudged};
    // Stays the undecided note when decoding answers unknown and no stop follows.
    std::string_view found = kRefusedUndecided;
    switch (platform::decodeFirstAudio(file, kRecordingValidationTimeLimit, shouldStop)) {
    case platform::AudioDecoding::nothingDecodes:
        // Only removal discards earlier notes: the repair's "no whole Ogg page" finding wins as
        // the reason, otherwise "no audio decodes".
        return {.verdict = Verdict::remove,
                .note = std::string(foundBefore == kNoWholeOggPage ? kNoWholeOggPage : kNoAudioDecodes)};
    case platform::AudioDecoding::decodes:
        found = kRefusedButDecodes;
        break;
    case platform::AudioDecoding::unknown:
        if (stopRequested())
            return {.verdict = Verdict::notJudged};
        break;
    }
    // Kept despite the refusal; for example, a repair note X followed by the decoding answer gives
    // "X; the recording check failed, but its audio decodes".
    appendNote(foundBefore, found);
    return {.verdict = Verdict::keep, .note = std::move(foundBefore)};
}

}  // namespace tovalune
