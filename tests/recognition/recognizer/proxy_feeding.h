#pragma once

// The proxy callbacks a player installs: every tapped byte and content type goes to the
// recogniser.

#include <memory>
#include <optional>
#include <string>

#include "playback/stream/stream_proxy_server.h"
#include "recognition/recognizer/song_recognizer.h"

namespace tovalune::test {

inline stream::StreamProxyCallbacks callbacksFeeding(const std::shared_ptr<recognition::SongRecognizer>& recognizer) {
    stream::StreamProxyCallbacks callbacks;
    callbacks.onAudio = [recognizer](stream::ByteView audio, std::int64_t connectionID) {
        recognizer->ingest(audio, connectionID);
    };
    callbacks.onContentType = [recognizer](const std::optional<std::string>& contentType,
                                           stream::StreamCaptureResourceKind kind, std::int64_t connectionID) {
        recognizer->contentTypeDidChange(contentType, kind, connectionID);
    };
    return callbacks;
}

}  // namespace tovalune::test
