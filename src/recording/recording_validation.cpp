#include "recording/recording_validation.h"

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

}  // namespace

bool answeredWithin(std::function<bool()> check, std::chrono::milliseconds limit)
{
    const auto result = std::make_shared<ValidationResult>();
    std::thread([result, check = std::move(check)] {
        const bool value = check();
        std::lock_guard lock(result->mutex);
        result->value = value;
        result->answered.notify_all();
    }).detach();
    std::unique_lock lock(result->mutex);
    result->answered.wait_for(lock, limit, [&] { return result->value.has_value(); });
    return result->value.value_or(false);
}

bool defaultRecordingValidator(const std::filesystem::path& file, std::string_view fileExtension)
{
    if (fileExtension == "opus")
        return recordedOggFileIsComplete(file, OggStreamCodec::opus);
    if (fileExtension == "ogg")
        return recordedOggFileIsComplete(file, OggStreamCodec::vorbis);
    return answeredWithin([file] { return platform::fileHasAudioStream(file, kRecordingValidationTimeLimit); },
                          kRecordingValidationTimeLimit);
}

}  // namespace tovalune
