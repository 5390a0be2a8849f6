// ID3v2 tags as HLS stations send them in their timed metadata.

#include <cstddef>
#include <cstdint>

#include "playback/player/id3_tag.h"

using namespace tovalune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Id3Bytes bytes(data, size);
  (void)parseID3Frames(bytes);
  (void)decodeID3Text(bytes);
  return 0;
}
