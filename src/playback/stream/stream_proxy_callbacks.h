#pragma once

// What a StreamProxyServer reports about the streams passing through it. Every callback
// runs on the thread of the proxied connection that carries the resource: never on the
// main thread and never under a server lock. Calls for one connection are serial and in
// stream order; calls for different connections can overlap. Empty functions are skipped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "playback/stream/bytes.h"
#include "playback/stream/stream_capture_resource_kind.h"

namespace tovalune::stream {

struct StreamProxyCallbacks {
  // The in-band stream title changed; nullopt: the station now announces no title.
  std::function<void(const std::optional<std::string>& title)> onMetadata;
  // The station name announced by a tapped response (icy-name).
  std::function<void(const std::string& name)> onStreamName;
  // Audio free of transfer framing and in-band metadata, before the player gets the
  // same bytes. The view is valid only during the call.
  std::function<void(ByteView audio, std::int64_t connectionID)> onAudio;
  // A resource is about to be relayed: its Content-Type as received (nullopt when the
  // header is absent) and its capture kind.
  std::function<void(const std::optional<std::string>& contentType, StreamCaptureResourceKind kind,
                     std::int64_t connectionID)>
      onContentType;
  // A tapped resource ended; true when the upstream ended its body normally.
  std::function<void(std::int64_t connectionID, bool endedAtEndOfStream)> onResourceComplete;
};

}  // namespace tovalune::stream
