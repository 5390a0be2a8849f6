#include "recording/ended_recording.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "library/log/app_log.h"
#include "recording/joined_sentences.h"
#include "recording/locked_partial_file.h"
#include "recording/recording_judgement.h"

namespace tovalune {

namespace {

void logNote(const std::filesystem::path& file, const std::string& note)
{
    AppLog::Category::recording().log(AppLog::Level::warning,
                                      [&] { return "recording " + note + " path=" + file.string(); });
}

// Whether the partial name is gone with its folder (removed or renamed), rather than unreadable
// or taken by another file.
bool partialNameIsGone(const std::filesystem::path& partial)
{
    struct stat status {};
    return ::lstat(partial.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The folder went away while the file was written: the folder is made again and the audio
// copied out of the open file into it, under the same partial name. Why it could not be, and
// where the audio still is when a renamed folder holds it.
std::optional<BroadcastRecordingCaptureError> bringBackIntoFolder(EndedRecording& ended)
{
    const std::optional<std::filesystem::path> old = ended.file.currentPath();
    const auto failed = [&](std::string_view prefix, const std::string& why) {
        AppLog::Category::recording().log(AppLog::Level::error, [&] {
            return "recording not brought back into its folder path=" + ended.partialURL.string() + ": " + why;
        });
        BroadcastRecordingCaptureError error{std::string(prefix) + why};
        if (old) {
            error.description = joinedSentences(error.description,
                                                "The recording was kept as \u201C" + old->string() + "\u201D.");
            error.keptFile = old;
        }
        return error;
    };
    std::error_code error;
    std::filesystem::create_directories(ended.partialURL.parent_path(), error);
    if (error)
        return failed(kFolderNotMadeAgainPrefix, error.message());
    auto opened = RecordingFile::create(ended.partialURL);
    if (const int* failure = std::get_if<int>(&opened))
        return failed(kNotCopiedBackPrefix, systemErrorDescription(*failure));
    RecordingFile copy = std::get<RecordingFile>(std::move(opened));
    if (auto failure = ended.file.copyInto(copy)) {
        copy.close();
        std::filesystem::remove(ended.partialURL, error);
        return failed(kNotCopiedBackPrefix, *failure);
    }
    ended.file = std::move(copy);
    // A renamed folder still holds the old file under its own name: one copy of the audio is
    // enough. A file the user renamed is theirs.
    if (old && old->filename() == ended.partialURL.filename())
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
        logNote(partial, "left for the next start: " + std::string(kLeftForNextStart));
        return BroadcastRecordingCaptureError{std::string(kQuitBeforeChecked), partial};
    };

    if (ended.bytesWritten >= kMinimumRecordingBytes && !ended.file.isAt(partial) && partialNameIsGone(partial)) {
        if (auto failure = bringBackIntoFolder(ended))
            return std::move(*failure);
    }
    // A failed sync may have lost the newest bytes, not what came before: the check decides.
    if (auto failure = ended.file.synchronizeAndClose())
        logNote(partial, "could not be synchronised: " + *failure);
    if (ended.bytesWritten < kMinimumRecordingBytes)
        return removed("fewer than " + std::to_string(kMinimumRecordingBytes) + " bytes");

    const std::optional<LockedPartialFile> endOggFirst =
        ended.oggFailure ? LockedPartialFile::lock(partial) : std::nullopt;
    const RecordingJudgement judgement =
        judgeRecording(partial, ended.fileExtension, validator, shouldStop, endOggFirst ? &*endOggFirst : nullptr);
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
        const std::string why = moveFailureDescription(*error);
        AppLog::Category::recording().log(AppLog::Level::warning, [&] {
            return "recording kept path=" + partial.string() + " reason=" + why;
        });
        return BroadcastRecordingCaptureError{
            joinedSentences(why, "The recording was kept as \u201C" + partial.filename().string() + "\u201D."),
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

std::string moveFailureDescription(int error)
{
    return error == EEXIST ? std::string(kDestinationExists) : systemErrorDescription(error);
}

}  // namespace tovalune
