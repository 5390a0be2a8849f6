// ICY metadata blocks and the values in their text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "playback/stream/icy_metadata_parser.h"

using namespace tovalune;
using namespace tovalune::stream;

namespace {

// Builds a fresh parser, feeds it `body` cut into blocks by `shape`, and returns every title
// callback in the order it came. audioBytes is reset, then summed over every audio span the parser
// hands out; the audio callback returns true each time.
std::vector<std::optional<std::string>> titles(std::int64_t interval, ByteView body, std::uint8_t shape,
                                               std::size_t& audioBytes) {
  std::vector<std::optional<std::string>> seen;
  IcyMetadataParser parser(interval, [&seen](const std::optional<std::string>& title) { seen.push_back(title); });
  audioBytes = 0;
  for (const auto block : fuzz::blocks(body, shape)) {
    parser.process(block, [&audioBytes](ByteView audio) {
      audioBytes += audio.size();
      return true;
    });
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  // 1 + byte % 64 keeps the interval in 1..64, so it is never zero. For example, a byte of 200
  // gives 1 + 8 = 9.
  const std::int64_t interval = 1 + input.byte() % 64;
  const std::uint8_t shape = input.byte();
  const std::string_view text = input.restText();
  (void)icyMetadataValue("StreamTitle", text);
  (void)icyMetadataValue("StreamUrl", text);
  std::size_t wholeAudio = 0;
  std::size_t splitAudio = 0;
  // The shape-0 run is the reference. The `shape` run must match it in titles and in audio byte
  // count, and audio can never exceed the body's length.
  const auto whole = titles(interval, input.rest(), 0, wholeAudio);
  fuzz::require(titles(interval, input.rest(), shape, splitAudio) == whole);
  fuzz::require(wholeAudio == splitAudio && wholeAudio <= input.rest().size());
  return 0;
}
