/*
 * Settles the partial recordings left in a folder. The folder is scanned first, keeping regular
 * files whose names map to a final name. Each candidate is then locked, sized, judged and moved by
 * finishOne, and the result is logged by logOutcome. A file whose lock cannot be taken gets no
 * result at all. The stop request is asked before each file and passed into the judgement, which
 * may leave a file where it is.
 */
#include "recording/leftover_recordings.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "library/log/app_log.h"
#include "recording/broadcast_recording_capture.h"
#include "recording/broadcast_recording_format.h"
#include "recording/locked_partial_file.h"
#include "recording/recording_file.h"
#include "recording/recording_file_name.h"
#include "recording/recording_judgement.h"

namespace tovalune {

namespace {

// Drops the leading dot, so "x.ogg" gives "ogg". A file with no extension gives an empty string,
// which is returned as it is rather than cut.
std::string extensionOf(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

// Expects `file` to hold the lock on `partial` for the whole call. The steps run in order: size,
// then judgement, then the move.
LeftoverRecording finishOne(const LockedPartialFile& file, const std::filesystem::path& partial,
                            const std::string& finalName, const RecordingValidator& validator,
                            const StopRequest& shouldStop)
{
    // The removal's own error is ignored, and the result is reported as removed with the given
    // reason.
    const auto removed = [&partial](std::string_view reason) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return LeftoverRecording{.partialFile = partial, .outcome = LeftoverRecording::Outcome::removed,
                                 .reason = std::string(reason)};
    };
    // Relies on the default outcome, kept, so the file stays under its partial name.
    const auto leftForNextStart = [&partial] {
        return LeftoverRecording{.partialFile = partial, .reason = std::string(kLeftForNextStart)};
    };
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(partial, sizeError);
    // A size that cannot be read keeps the file, with the system's message as the reason.
    if (sizeError)
        return LeftoverRecording{.partialFile = partial, .reason = sizeError.message()};
    // Below the capture's minimum the file is removed, and the reason names the bound.
    if (size < BroadcastRecordingCapture::kMinimumRecordingBytes)
        return removed("fewer than " + std::to_string(BroadcastRecordingCapture::kMinimumRecordingBytes) + " bytes");

    const std::string extension = extensionOf(partial);
    // Its writer never ended an Ogg stream.
    RecordingJudgement judgement =
        judgeRecording(partial, extension, validator, shouldStop, isOggFileExtension(extension) ? &file : nullptr);
    // notJudged means the check was stopped. remove carries the judgement's note as the reason.
    // keep falls through to the move.
    switch (judgement.verdict) {
    case RecordingJudgement::Verdict::notJudged:
        return leftForNextStart();
    case RecordingJudgement::Verdict::remove:
        return removed(judgement.note);
    case RecordingJudgement::Verdict::keep:
        break;
    }

    // When a file or a link has the final name, the next free name beside it: the audio
    // neither stays hidden nor replaces anything.
    std::variant<std::filesystem::path, int> moved = moveToFreeName(partial, partial.parent_path() / finalName);
    // The file stays under its partial name. An EEXIST error turns into the destination-exists
    // text.
    if (const int* error = std::get_if<int>(&moved)) {
        // Kept: the file may well be a good recording; nothing is overwritten or lost.
        return LeftoverRecording{
            .partialFile = partial, .outcome = LeftoverRecording::Outcome::kept,
            .reason = moveFailureDescription(*error)};
    }
    // The final file may be a free name beside finalName. The judgement's note, empty or not, goes
    // into reason.
    return LeftoverRecording{.partialFile = partial, .outcome = LeftoverRecording::Outcome::saved,
                             .finalFile = std::get<std::filesystem::path>(std::move(moved)),
                             .reason = std::move(judgement.note)};
}

// A saved file with a note logs at warning level and one without a note at notice level. Removed
// files log at notice and kept files at warning.
void logOutcome(const LeftoverRecording& leftover)
{
    const AppLog::Category& log = AppLog::Category::recording();
    switch (leftover.outcome) {
    case LeftoverRecording::Outcome::saved:
        if (!leftover.reason.empty()) {
            log.log(AppLog::Level::warning, [&] {
                return "unfinished recording saved path=" + leftover.finalFile.string() + " note=" + leftover.reason;
            });
            return;
        }
        log.log(AppLog::Level::notice, [&] {
            return "unfinished recording saved path=" + leftover.finalFile.string();
        });
        return;
    case LeftoverRecording::Outcome::removed:
        log.log(AppLog::Level::notice, [&] {
            return "unfinished recording removed path=" + leftover.partialFile.string() + " reason=" + leftover.reason;
        });
        return;
    case LeftoverRecording::Outcome::kept:
        log.log(AppLog::Level::warning, [&] {
            return "unfinished recording kept path=" + leftover.partialFile.string() + " reason=" + leftover.reason;
        });
        return;
    }
}

}  // namespace

std::vector<LeftoverRecording> finishLeftoverRecordings(const std::filesystem::path& folder,
                                                        const RecordingValidator& validator,
                                                        const StopRequest& shouldStop)
{
    // Candidates are collected before any file is touched, so the renames and removals that follow
    // do not change what the scan sees.
    std::vector<std::pair<std::filesystem::path, std::string>> candidates;
    std::error_code error;
    // The loop stops at the first iteration error. The candidates found up to then are still
    // handled.
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::filesystem::path file = entries->path();
        std::optional<std::string> finalName = finalNameOfPartialRecording(file.filename().string());
        std::error_code statusError;
        // symlink_status does not follow links. On a status error the type is not regular, so the
        // entry is skipped.
        if (finalName && entries->symlink_status(statusError).type() == std::filesystem::file_type::regular)
            candidates.emplace_back(file, std::move(*finalName));
    }
    if (error) {
        AppLog::Category::recording().log(AppLog::Level::warning, [&] {
            return "could not look for unfinished recordings path=" + folder.string() + ": " + error.message();
        });
    }

    std::vector<LeftoverRecording> finished;
    for (const auto& [partial, finalName] : candidates) {
        // Files after a stop are left untouched and get no entry in the result.
        if (shouldStop && shouldStop())
            break;
        // Held by a recording that runs, here or in another instance.
        const std::optional<LockedPartialFile> lock = LockedPartialFile::lock(partial);
        // The lock is held by a running recording, or the file could not be opened: it is skipped
        // without a result.
        if (!lock)
            continue;
        finished.push_back(finishOne(*lock, partial, finalName, validator, shouldStop));
        logOutcome(finished.back());
    }
    return finished;
}

}  // namespace tovalune
