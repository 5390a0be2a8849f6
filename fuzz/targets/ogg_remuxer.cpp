// The broadcast remuxer fed a tapped Ogg stream, with recordings started, stopped and
// connections reset along the way. Whatever it writes must read back as clean pages.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/ogg_checksums.h"
#include "playback/ogg/ogg_broadcast_remuxer.h"
#include "playback/ogg/ogg_page_parser.h"

using namespace tovalune;

namespace {

// Output bytes must be whole, checksum-valid pages and nothing else.
class OutputCheck {
 public:
  void add(const OggBytes& bytes) {
    const auto parsed = parser_.append(bytes);
    fuzz::require(!parsed.discardedDamagedBytes);
  }
  void finish() const { fuzz::require(parser_.bufferedBytes().empty()); }

 private:
  OggPageParser parser_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  // Each bit of `actions` is one decision taken after a block.
  const std::uint8_t mode = input.byte();
  std::uint32_t actions = input.byte();
  actions = actions << 8 | input.byte();
  std::vector<std::uint8_t> bytes(input.rest().begin(), input.rest().end());
  if ((mode & 0x80) == 0) bytes = fuzz::withCorrectedChecksums(std::move(bytes));

  OggBroadcastRemuxer remuxer;
  OutputCheck output;
  for (const auto block : fuzz::blocks(bytes, mode & 0x3F)) {
    OggRemuxUpdate update = remuxer.process(block);
    output.add(update.output);
    if (update.failure) {
      remuxer.clearRecording();
      output = OutputCheck();
    }
    const bool act = (actions & 1) != 0;
    actions = actions >> 1 | (actions & 1) << 15;
    if (!act) continue;
    if (!remuxer.recording()) {
      if (const auto codec = remuxer.selectedCodec()) {
        if (const auto started = remuxer.startRecording(*codec)) output.add(started.bytes());
      }
    } else if ((mode & 0x40) != 0) {
      remuxer.reset();
    } else if (const auto stopped = remuxer.stopRecording()) {
      output.add(stopped.bytes());
      output.finish();
      output = OutputCheck();
    }
  }
  if (remuxer.recording()) {
    if (const auto stopped = remuxer.stopRecording()) output.add(stopped.bytes());
    output.finish();
  }
  return 0;
}
