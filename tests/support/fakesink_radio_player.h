#pragma once

// The radio player as the program builds it, but with GStreamer's fakesink for audio, for
// end-to-end tests (recognition is unavailable on this system, as in the program).

#include <memory>
#include <string>

#include "concurrency/main_thread.h"
#include "platform/media/gst_audio_batch_decoder.h"
#include "platform/media/gst_platform_player.h"
#include "platform/recognition/unavailable_recognition_service.h"
#include "playback/player/radio_player.h"
#include "playback/player/song_recognizer_playback.h"

namespace tovalune::test {

// `mainThread` must outlive the player; `recording` is what its recorder is made with.
inline std::unique_ptr<RadioPlayer> makeFakesinkRadioPlayer(MainThread& mainThread,
                                                            BroadcastRecorder::Services recording = {})
{
    recognition::SongRecognizerServices recognizerServices;
    recognizerServices.sessionFactory = platform::makeSystemRecognitionSessionFactory();
    recognizerServices.decoder = std::make_shared<platform::GstAudioBatchDecoder>();
    recognizerServices.mainThread = &mainThread;

    RadioPlayer::Services services;
    services.makePlatformPlayer = [&mainThread](const std::string& url, const platform::PlatformPlayerOptions& options) {
        return std::make_unique<platform::GstPlatformPlayer>(mainThread, url, options, "fakesink");
    };
    services.makeRecognizer = songRecognizerFactory(std::move(recognizerServices));
    services.recording = std::move(recording);
    return std::make_unique<RadioPlayer>(mainThread, std::move(services));
}

} // namespace tovalune::test
