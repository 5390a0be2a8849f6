// ID3 tags in MPEG transport stream segments and at the start of packed-audio segments,
// through the player's timed-metadata tap. The same segment cut into blocks differently
// gives the same tags.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "playback/player/hls_timed_metadata_tap.h"
#include "playback/player/id3_tag.h"
#include "playback/player/mpeg_ts_id3_reader.h"

using namespace tovalune;

namespace {

// Gathers every tag that feed() returns block by block, then whatever finish() returns. This way,
// tags still held at the end of the input take part in the comparison.
std::vector<Id3Tag> transportStreamTags(fuzz::FuzzBytes bytes, std::uint8_t shape) {
  MpegTsId3Reader reader;
  std::vector<Id3Tag> tags;
  for (const auto block : fuzz::blocks(bytes, shape)) {
    for (auto& tag : reader.feed(block)) tags.push_back(std::move(tag));
  }
  for (auto& tag : reader.finish()) tags.push_back(std::move(tag));
  return tags;
}

// Runs the segment through the tap as a single media resource with id 1, from start to end. It
// collects every delivered group batch in delivery order.
std::vector<platform::TimedMetadataGroup> tappedGroups(fuzz::FuzzBytes bytes, std::uint8_t shape) {
  std::vector<platform::TimedMetadataGroup> delivered;
  HlsTimedMetadataTap tap([&delivered](std::vector<platform::TimedMetadataGroup> groups) {
    delivered.insert(delivered.end(), groups.begin(), groups.end());
  });
  tap.resourceStarted(stream::StreamCaptureResourceKind::hlsMedia, 1);
  for (const auto block : fuzz::blocks(bytes, shape)) tap.audio(block, 1);
  tap.resourceEnded(1);
  return delivered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t shape = input.byte();
  const fuzz::FuzzBytes segment = input.rest();
  // The shape-0 run is the reference that the `shape` cut must match tag for tag. Each tag found
  // is then parsed for its frames.
  const auto tags = transportStreamTags(segment, 0);
  fuzz::require(transportStreamTags(segment, shape) == tags);
  for (const auto& tag : tags) (void)parseID3Frames(tag);
  (void)id3TagFromPesPacket(segment);
  // The tap must follow the same rule: the groups it delivers may not depend on how the segment
  // was cut into blocks.
  fuzz::require(tappedGroups(segment, shape) == tappedGroups(segment, 0));
  return 0;
}
