// Where a recording of an MP3 or ADTS stream begins. The same bytes cut into blocks
// differently must give the same output, and the output is always a tail of the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "recording/audio_frame_alignment.h"

using namespace tovalune;

namespace {

std::vector<std::uint8_t> aligned(BroadcastRecordingFormat format, fuzz::FuzzBytes stream, std::uint8_t shape) {
  AudioFrameAlignment alignment(format);
  std::vector<std::uint8_t> output;
  for (const auto block : fuzz::blocks(stream, shape)) {
    const auto due = alignment.take(block);
    output.insert(output.end(), due.begin(), due.end());
  }
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto format = input.byte() % 2 == 0 ? BroadcastRecordingFormat::mp3 : BroadcastRecordingFormat::aac;
  const std::uint8_t shape = input.byte() % 16;
  const fuzz::FuzzBytes stream = input.rest();
  const auto whole = aligned(format, stream, 0);
  fuzz::require(aligned(format, stream, shape) == whole);
  // Nothing is invented or reordered: what is written is one run of the stream's bytes.
  fuzz::require(whole.empty() || std::search(stream.begin(), stream.end(), whole.begin(), whole.end()) != stream.end());
  return 0;
}
