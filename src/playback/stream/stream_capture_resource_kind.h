#pragma once

// What a proxied resource is for the listeners that capture audio (recogniser, recorder).
// A resource that is not to be tapped has no kind: std::optional<StreamCaptureResourceKind>.

namespace tovalune::stream {

enum class StreamCaptureResourceKind {
  continuous,         // the entry stream, a redirect or playlist target, any other proxied path
  hlsInitialization,  // the resource of an #EXT-X-MAP tag
  hlsMedia,           // an HLS media segment or partial segment
};

}  // namespace tovalune::stream
