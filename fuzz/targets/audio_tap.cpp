// Chunked decoding and ICY metadata removal of a response body. The same body cut into
// blocks differently must give the same audio and the same titles.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "playback/stream/icy_metadata_parser.h"
#include "playback/stream/stream_audio_tap.h"

using namespace tovalune;
using namespace tovalune::stream;

namespace {

struct TapOutput {
  Bytes audio;
  std::vector<std::optional<std::string>> titles;
  bool finished = false;
  friend bool operator==(const TapOutput&, const TapOutput&) = default;
};

TapOutput tap(bool chunked, std::int64_t metadataInterval, ByteView body, std::uint8_t shape) {
  TapOutput output;
  std::optional<IcyMetadataParser> icy;
  if (metadataInterval > 0) {
    icy.emplace(metadataInterval, [&output](const std::optional<std::string>& title) { output.titles.push_back(title); });
  }
  StreamAudioTap audioTap(
      chunked, 7,
      [&output](ByteView audio, std::int64_t connectionID) {
        fuzz::require(connectionID == 7 && !audio.empty());
        output.audio.insert(output.audio.end(), audio.begin(), audio.end());
      },
      std::move(icy));
  for (const auto block : fuzz::blocks(body, shape)) audioTap.feed(block);
  output.finished = audioTap.isFinished();
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t mode = input.byte();
  const bool chunked = (mode & 1) != 0;
  // 0 (no ICY metadata) or a small interval, so that blocks come often.
  const std::int64_t metadataInterval = mode >> 1 & 0x3F;
  const std::uint8_t shape = input.byte();
  const ByteView body = input.rest();
  const TapOutput whole = tap(chunked, metadataInterval, body, 0);
  fuzz::require(whole.audio.size() <= body.size());
  fuzz::require(tap(chunked, metadataInterval, body, shape) == whole);
  return 0;
}
