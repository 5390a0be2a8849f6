// The library's bundled JSON resources: the suggested stations and the demo library.
// Suggestions that decode write out as JSON that decodes to the same sets.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "library/demo_library.h"
#include "library/suggested_stations.h"

using namespace tovalune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto suggestions = SuggestedStations::decode(text)) {
    fuzz::require(SuggestedStations::decode(suggestions->encode()) == suggestions);
    (void)suggestions->bestSet("de", "CH");
    (void)suggestions->bestSet(std::nullopt, std::nullopt);
  }
  (void)DemoLibrary::decode(text);
  (void)SuggestedStations::languageCodeOfTag(text);
  return 0;
}
