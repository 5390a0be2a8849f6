#pragma once

// The song recogniser of one playback as the player drives it. The real one is
// SongRecognizer (see song_recognizer_playback.h); tests drive a fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "library/recognized_track.h"
#include "playback/stream/stream_capture_resource_kind.h"

namespace tovalune {

class PlaybackRecognizer {
public:
    virtual ~PlaybackRecognizer() = default;

    // Main thread.
    virtual void startBatchPump() = 0;
    // `batchBudget`: none listens continuously.
    virtual void arm(std::optional<int> batchBudget, std::optional<std::string> expectedTitle) = 0;
    virtual void disarm() = 0;
    virtual void stop() = 0;

    // Any thread (the proxy's connection threads).
    virtual void ingest(std::span<const std::uint8_t> bytes, std::int64_t connectionID) = 0;
    virtual void contentTypeDidChange(const std::optional<std::string>& contentType,
                                      stream::StreamCaptureResourceKind kind, std::int64_t connectionID) = 0;
};

// Called on the main thread with a confirmed song, or with none when the identified
// song is no longer heard.
using RecognitionCallback = std::function<void(const std::optional<RecognizedTrack>& track)>;

// Makes the idle recogniser of one playback.
using PlaybackRecognizerFactory =
    std::function<std::shared_ptr<PlaybackRecognizer>(const std::string& stationName, RecognitionCallback onRecognized)>;

}  // namespace tovalune
