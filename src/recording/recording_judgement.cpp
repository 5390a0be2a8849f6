#include "recording/recording_judgement.h"

#include "platform/media/gst_audio_file_probe.h"

namespace tovalune {

void appendNote(std::string& notes, std::string_view found)
{
    if (found.empty())
        return;
    if (!notes.empty())
        notes += "; ";
    notes += found;
}

RecordingJudgement judgeRecording(const std::filesystem::path& file, std::string_view fileExtension,
                                  const RecordingValidator& validator, const std::function<bool()>& shouldStop)
{
    using Verdict = RecordingJudgement::Verdict;
    if (!validator || validator(file, fileExtension))
        return {};
    if (shouldStop && shouldStop())
        return {.verdict = Verdict::notJudged};
    switch (platform::decodeFirstAudio(file, kRecordingValidationTimeLimit)) {
    case platform::AudioDecoding::nothingDecodes:
        return {.verdict = Verdict::remove, .note = std::string(kNoAudioDecodes)};
    case platform::AudioDecoding::decodes:
        return {.verdict = Verdict::keep, .note = std::string(kRefusedButDecodes)};
    case platform::AudioDecoding::unknown:
        break;
    }
    return {.verdict = Verdict::keep, .note = std::string(kRefusedUndecided)};
}

}  // namespace tovalune
