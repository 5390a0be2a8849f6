#pragma once

// What the player benchmarks share: the radio player as the program builds it (recognition
// unavailable, nothing decoded), on a given audio sink, and the median of samples.

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "concurrency/main_thread.h"
#include "platform/media/audio_batch_decoder.h"
#include "platform/media/gst_platform_player.h"
#include "platform/recognition/unavailable_recognition_service.h"
#include "playback/player/radio_player.h"
#include "playback/player/song_recognizer_playback.h"

namespace tovalune::bench {

// This process's resident memory, from /proc.
inline double rssMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

class NoDecoding final : public platform::AudioBatchDecoder {
public:
    platform::AudioDecodeResult decode(std::span<const std::uint8_t>, std::string_view,
                                       const CancellationToken*) override
    {
        return platform::AudioDecodeError{"not used"};
    }
};

// `mainThread` must outlive the player.
inline std::unique_ptr<RadioPlayer> makeRadioPlayer(MainThread& mainThread, std::string sink)
{
    recognition::SongRecognizerServices recognizerServices;
    recognizerServices.sessionFactory = platform::makeSystemRecognitionSessionFactory();
    recognizerServices.decoder = std::make_shared<NoDecoding>();
    recognizerServices.mainThread = &mainThread;
    RadioPlayer::Services services;
    services.makePlatformPlayer = [&mainThread, sink = std::move(sink)](
                                      const std::string& url, const platform::PlatformPlayerOptions& options) {
        return std::make_unique<platform::GstPlatformPlayer>(mainThread, url, options, sink);
    };
    services.makeRecognizer = songRecognizerFactory(std::move(recognizerServices));
    return std::make_unique<RadioPlayer>(mainThread, std::move(services));
}

// 0 for no samples.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace tovalune::bench
