// Where a recording of an MP3 or ADTS stream begins. The same bytes cut into blocks
// differently must give the same output, and the output is always a tail of the input (or
// nothing, while the search still holds the bytes).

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
  // Nothing is invented, reordered or left out after the start: the stream from some byte on.
  fuzz::require(whole.size() <= stream.size() && std::equal(whole.rbegin(), whole.rend(), stream.rbegin()));
  return 0;
}
