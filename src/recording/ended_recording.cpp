#include "recording/ended_recording.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "library/log/app_log.h"
#include "recording/broadcast_recording_format.h"
#include "recording/locked_partial_file.h"
#include "recording/ogg_recording_ending.h"
#include "recording/recording_judgement.h"

namespace tovalune {

namespace {

void logNote(const std::filesystem::path& file, const std::string& note)
{
    AppLog::Category::recording().log(AppLog::Level::warning,
                                      [&] { return "recording " + note + " path=" + file.string(); });
}

// The folder went away (removed or renamed) while the file was written: the folder is made
// again and the audio copied out of the open file into it, under the same partial name.
std::optional<std::string> bringBackIntoFolder(EndedRecording& ended)
{
    std::error_code error;
    std::filesystem::create_directories(ended.partialURL.parent_path(), error);
    if (error)
        return error.message();
    auto opened = RecordingFile::createNew(ended.partialURL);
    if (const int* failure = std::get_if<int>(&opened))
        return systemErrorDescription(*failure);
    RecordingFile copy = std::get<RecordingFile>(std::move(opened));
    if (auto failure = ended.file.copyInto(copy)) {
        copy.close();
        std::filesystem::remove(ended.partialURL, error);
        return failure;
    }
    // A folder that was renamed still holds the old file: one copy of the audio is enough.
    const std::optional<std::filesystem::path> old = ended.file.currentPath();
    ended.file = std::move(copy);
    if (old)
        std::filesystem::remove(*old, error);
    AppLog::Category::recording().log(AppLog::Level::warning, [&] {
        return "recording brought back into its folder, which had gone path=" + ended.partialURL.string();
    });
    return std::nullopt;
}

}  // namespace

BroadcastRecordingFinish settleRecording(EndedRecording& ended, const RecordingValidator& validator,
                                         const StopRequest& shouldStop)
{
    const std::filesystem::path& partial = ended.partialURL;
    const auto removed = [&](std::string_view reason) -> BroadcastRecordingFinish {
        ended.file.close();
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        AppLog::Category::recording().log(AppLog::Level::notice, [&] {
            return "recording removed path=" + partial.string() + " reason=" + std::string(reason);
        });
        return BroadcastRecordingCaptureError{ended.oggFailure.value_or(std::string(kNoPlayableAudio))};
    };
    const auto leftForNextStart = [&]() -> BroadcastRecordingFinish {
        logNote(partial, "left for the next start: the program quit before it was checked");
        return BroadcastRecordingCaptureError{std::string(kQuitBeforeChecked), partial};
    };

    if (ended.bytesWritten >= kMinimumRecordingBytes && !ended.file.isAt(partial)) {
        if (auto failure = bringBackIntoFolder(ended)) {
            AppLog::Category::recording().log(AppLog::Level::error, [&] {
                return "recording lost path=" + partial.string() + ": the folder has gone and " + *failure;
            });
            return BroadcastRecordingCaptureError{std::string(kFolderNotMadeAgainPrefix) + *failure};
        }
    }
    // A failed sync may have lost the newest bytes, not what came before: the check decides.
    if (auto failure = ended.file.synchronizeAndClose())
        logNote(partial, "could not be synchronised: " + *failure);
    if (ended.bytesWritten < kMinimumRecordingBytes)
        return removed("fewer than " + std::to_string(kMinimumRecordingBytes) + " bytes");

    std::string repairNote;
    if (ended.oggFailure && isOggFileExtension(ended.fileExtension)) {
        if (const auto locked = LockedPartialFile::lock(partial)) {
            OggRecordingEnding repaired = endOggRecording(*locked, partial, shouldStop);
            if (repaired.stopped)
                return leftForNextStart();
            repairNote = std::move(repaired.note);
        }
    }
    const RecordingJudgement judgement =
        judgeRecording(partial, ended.fileExtension, validator, shouldStop, std::move(repairNote));
    switch (judgement.verdict) {
    case RecordingJudgement::Verdict::notJudged:
        return leftForNextStart();
    case RecordingJudgement::Verdict::remove:
        return removed(judgement.note);
    case RecordingJudgement::Verdict::keep:
        break;
    }

    const std::variant<std::filesystem::path, int> moved = moveToFreeName(partial, ended.finalURL);
    if (const int* error = std::get_if<int>(&moved)) {
        // Its audio is good: left where it is, where the next start saves it if it can.
        const std::string why = *error == EEXIST ? std::string(kDestinationExists) : systemErrorDescription(*error);
        AppLog::Category::recording().log(AppLog::Level::warning, [&] {
            return "recording kept path=" + partial.string() + " reason=" + why;
        });
        return BroadcastRecordingCaptureError{why + " The recording was kept as \u201C" + partial.filename().string() +
                                                  "\u201D.",
                                              partial};
    }
    const auto& saved = std::get<std::filesystem::path>(moved);
    if (judgement.note.empty())
        AppLog::Category::logRecordingSaved(ended.stationName, saved.string());
    else
        AppLog::Category::recording().log(AppLog::Level::warning, [&] {
            return "recording saved station=" + ended.stationName + " path=" + saved.string() +
                   " note=" + judgement.note;
        });
    return saved;
}

}  // namespace tovalune
