#include "recording/recording_validation.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/media/gst_audio_file_probe.h"
#include "playback/ogg/recorded_ogg_file.h"

namespace tovalune {

namespace {

// Shared by the waiting caller and the checking thread, which may outlive the wait.
struct ValidationResult {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<bool> value;
};

// How often a wait asks whether to stop: short enough that a quitting program does not notice.
constexpr std::chrono::milliseconds kStopPollInterval{50};

}  // namespace

bool answeredWithin(std::function<bool()> check, std::chrono::milliseconds limit, const StopRequest& shouldStop)
{
    if (shouldStop && shouldStop())
        return false;
    const auto result = std::make_shared<ValidationResult>();
    std::thread([result, check = std::move(check)] {
        const bool value = check();
        std::lock_guard lock(result->mutex);
        result->value = value;
        result->answered.notify_all();
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(result->mutex);
    const auto answered = [&] { return result->value.has_value(); };
    while (!answered() && std::chrono::steady_clock::now() < deadline) {
        const auto wakeUp =
            shouldStop ? std::min(deadline, std::chrono::steady_clock::now() + kStopPollInterval) : deadline;
        if (result->answered.wait_until(lock, wakeUp, answered) || !shouldStop)
            break;
        // Asked without the lock: the request may take locks of its own.
        lock.unlock();
        const bool stop = shouldStop();
        lock.lock();
        if (stop)
            return false;
    }
    return result->value.value_or(false);
}

bool defaultRecordingValidator(const std::filesystem::path& file, std::string_view fileExtension,
                               const StopRequest& shouldStop)
{
    if (fileExtension == "opus")
        return recordedOggFileIsComplete(file, OggStreamCodec::opus, shouldStop);
    if (fileExtension == "ogg")
        return recordedOggFileIsComplete(file, OggStreamCodec::vorbis, shouldStop);
    return answeredWithin([file] { return platform::fileHasAudioStream(file, kRecordingValidationTimeLimit); },
                          kRecordingValidationTimeLimit, shouldStop);
}

}  // namespace tovalune
