#include "recording/leftover_recordings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "library/log/app_log.h"
#include "platform/media/gst_audio_file_probe.h"
#include "playback/ogg/cut_ogg_file.h"
#include "recording/broadcast_recording_capture.h"
#include "recording/recording_file.h"
#include "recording/recording_file_name.h"

namespace tovalune {

namespace {

// Why a leftover is removed.
constexpr std::string_view kNoWholeOggPage = "no whole Ogg page";
constexpr std::string_view kNoAudioDecodes = "no audio decodes";
// Found in an Ogg file, told when it is saved all the same.
constexpr std::string_view kDamagedInside = "the Ogg stream is damaged inside and was left as it is";
// Why one is kept for now.
constexpr std::string_view kLeftForNextStart = "the program quit before it was checked";
// Why one is saved although the recording check refused it.
constexpr std::string_view kRefusedButDecodes = "the recording check failed, but its audio decodes";
constexpr std::string_view kRefusedUndecided = "the recording check failed, and decoding gave no answer";

// An open descriptor holding the file's lock; none when another process holds it (a
// recording that runs) or the file cannot be opened. Writable where the file allows it, so
// that an Ogg file can be ended through the descriptor that holds its lock.
class LockedFile {
public:
    static std::optional<LockedFile> lock(const std::filesystem::path& file)
    {
        int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return std::nullopt;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        return LockedFile(fd);
    }
    LockedFile(LockedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    LockedFile& operator=(LockedFile&&) = delete;
    ~LockedFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int fd() const { return fd_; }

private:
    explicit LockedFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

std::string extensionOf(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

bool isOgg(std::string_view extension)
{
    return extension == "ogg" || extension == "opus";
}

// Ends a cut Ogg file after its last whole page. Returns what was found that a decoder must
// judge ("no whole Ogg page", damage inside); empty when the file is a whole stream now.
std::string endOggFile(const LockedFile& file, const std::filesystem::path& partial)
{
    const std::variant<CutOggFileEnding, int> ended = endCutOggFile(file.fd());
    if (const int* error = std::get_if<int>(&ended))
        return "could not end the Ogg stream: " + systemErrorDescription(*error);
    const auto& ending = std::get<CutOggFileEnding>(ended);
    switch (ending.outcome) {
    case CutOggFileEnding::Outcome::noWholePage:
        return std::string(kNoWholeOggPage);
    case CutOggFileEnding::Outcome::damagedInside:
        return std::string(kDamagedInside);
    case CutOggFileEnding::Outcome::ended:
        AppLog::Category::recording().log(AppLog::Level::notice, [&] {
            return "unfinished recording ended after its last whole page path=" + partial.string() +
                   " dropped=" + std::to_string(ending.droppedBytes);
        });
        return {};
    case CutOggFileEnding::Outcome::unchanged:
        return {};
    }
    return {};
}

LeftoverRecording finishOne(const LockedFile& file, const std::filesystem::path& partial,
                            const std::string& finalName, const RecordingValidator& validator,
                            const std::function<bool()>& shouldStop)
{
    const auto removed = [&partial](std::string_view reason) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return LeftoverRecording{.partialFile = partial, .outcome = LeftoverRecording::Outcome::removed,
                                 .reason = std::string(reason)};
    };
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(partial, sizeError);
    if (sizeError)
        return LeftoverRecording{.partialFile = partial, .reason = sizeError.message()};
    if (size < BroadcastRecordingCapture::kMinimumRecordingBytes)
        return removed("fewer than " + std::to_string(BroadcastRecordingCapture::kMinimumRecordingBytes) + " bytes");

    const std::string extension = extensionOf(partial);
    // What a check found, when the file is saved all the same.
    std::string note = isOgg(extension) ? endOggFile(file, partial) : std::string();
    const auto addNote = [&note](std::string_view found) {
        note += note.empty() ? std::string(found) : "; " + std::string(found);
    };
    if (validator && !validator(partial, extension)) {
        // Decoding may take as long again; a quitting program leaves the file for its next start.
        if (shouldStop && shouldStop())
            return LeftoverRecording{.partialFile = partial, .reason = std::string(kLeftForNextStart)};
        switch (platform::decodeFirstAudio(partial, kRecordingValidationTimeLimit)) {
        case platform::AudioDecoding::nothingDecodes:
            return removed(note == kNoWholeOggPage ? kNoWholeOggPage : kNoAudioDecodes);
        case platform::AudioDecoding::decodes:
            addNote(kRefusedButDecodes);
            break;
        case platform::AudioDecoding::unknown:
            addNote(kRefusedUndecided);
            break;
        }
    }

    const std::filesystem::path finalFile = partial.parent_path() / finalName;
    if (const int error = moveWithoutReplacing(partial, finalFile)) {
        // Kept: the file may well be a good recording; nothing is overwritten or lost.
        return LeftoverRecording{
            .partialFile = partial, .outcome = LeftoverRecording::Outcome::kept,
            .reason = error == EEXIST ? std::string(BroadcastRecordingCapture::kDestinationExists)
                                      : systemErrorDescription(error)};
    }
    return LeftoverRecording{.partialFile = partial, .outcome = LeftoverRecording::Outcome::saved,
                             .finalFile = finalFile, .reason = std::move(note)};
}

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
                                                        const std::function<bool()>& shouldStop)
{
    std::vector<std::pair<std::filesystem::path, std::string>> candidates;
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::filesystem::path file = entries->path();
        std::optional<std::string> finalName = finalNameOfPartialRecording(file.filename().string());
        std::error_code statusError;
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
        if (shouldStop && shouldStop())
            break;
        // Held by a recording that runs, here or in another instance.
        const std::optional<LockedFile> lock = LockedFile::lock(partial);
        if (!lock)
            continue;
        finished.push_back(finishOne(*lock, partial, finalName, validator, shouldStop));
        logOutcome(finished.back());
    }
    return finished;
}

}  // namespace tovalune
