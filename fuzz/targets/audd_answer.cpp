// Answers of the song recognition service.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_input.h"
#include "platform/recognition/audd_answer.h"

using namespace tovalune::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The whole input is the body. It is also parsed as a 503 answer and as a bare timecode, which
  // only need to run without crashing.
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const AudDAnswer answer = parseAudDAnswer(body, 200);
  // A recognized song with a timecode must have a non-negative one.
  if (const auto* song = std::get_if<AudDSong>(&answer); song && song->timecodeSeconds) {
    tovalune::fuzz::require(*song->timecodeSeconds >= 0);
  }
  (void)parseAudDAnswer(body, 503);
  (void)parseAudDTimecode(body);
  return 0;
}
