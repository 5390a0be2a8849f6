/*
 * Maps the cut-file ending's result onto an OggRecordingEnding. A system error, or any outcome
 * that leaves the stream unended, becomes a note for the decoder to judge. A stop sets stopped,
 * and ended or unchanged give an empty note. Only a real repair is logged, with the number of
 * bytes dropped.
 */
#include "recording/ogg_recording_ending.h"

#include <variant>

#include "library/log/app_log.h"
#include "playback/ogg/cut_ogg_file.h"
#include "recording/recording_file.h"
#include "recording/recording_judgement.h"

namespace tovalune {

namespace {

constexpr std::string_view kDamagedInside = "the Ogg stream is damaged inside and was left as it is";
constexpr std::string_view kNotRewritable =
    "the file has other names or another owner, so the Ogg stream was left as it is";

}  // namespace

OggRecordingEnding endOggRecording(const LockedPartialFile& file, const std::filesystem::path& path,
                                   const std::function<bool()>& shouldStop)
{
    // Works through the locked descriptor, so the file is rewritten under the same lock that keeps
    // other writers out.
    const std::variant<CutOggFileEnding, int> ended = endCutOggFile(file.fd(), shouldStop);
    if (const int* error = std::get_if<int>(&ended))
        return {.note = "could not end the Ogg stream: " + systemErrorDescription(*error)};
    const auto& ending = std::get<CutOggFileEnding>(ended);
    switch (ending.outcome) {
    case CutOggFileEnding::Outcome::noWholePage:
        return {.note = std::string(kNoWholeOggPage)};
    case CutOggFileEnding::Outcome::damagedInside:
        return {.note = std::string(kDamagedInside)};
    case CutOggFileEnding::Outcome::notRewritable:
        return {.note = std::string(kNotRewritable)};
    // Carries no note, so the caller can tell a stopped file apart from one that needs judging.
    case CutOggFileEnding::Outcome::stopped:
        return {.stopped = true};
    case CutOggFileEnding::Outcome::ended:
        AppLog::Category::recording().log(AppLog::Level::notice, [&] {
            return "Ogg recording ended after its last whole page path=" + path.string() +
                   " dropped=" + std::to_string(ending.droppedBytes);
        });
        return {};
    // The stream was already whole: nothing was written, and nothing is logged.
    case CutOggFileEnding::Outcome::unchanged:
        return {};
    }
    // Reached only for a value outside the enum.
    return {};
}

}  // namespace tovalune
