// Answers of the station directory: station lists, filter values and the server list.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "directory/directory_records.h"
#include "fuzz/fuzz_input.h"

using namespace tovalune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)decodeStations(body);
  (void)decodeFilterValues(body);
  (void)decodeServers(body);
  (void)validWebURL(body);
  (void)parseDirectoryDate(body);
  return 0;
}
