// Ogg page cutting. The same bytes cut into blocks differently give the same pages, each
// exactly one checked page.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/ogg_checksums.h"
#include "playback/ogg/ogg_page.h"
#include "playback/ogg/ogg_page_parser.h"

using namespace tovalune;

namespace {

// Each page emitted must pass OggPage::fromBytes with CRC validation. After every block, the
// buffered remainder may not exceed ogg_layout::maxPageSize. Returns the page bytes in order.
std::vector<OggBytes> pages(fuzz::FuzzBytes bytes, std::uint8_t shape) {
  OggPageParser parser;
  std::vector<OggBytes> result;
  for (const auto block : fuzz::blocks(bytes, shape)) {
    for (auto& page : parser.append(block).pages) {
      fuzz::require(OggPage::fromBytes(page.data(), OggCrcCheck::validate).has_value());
      result.push_back(page.data());
    }
    fuzz::require(parser.bufferedBytes().size() <= ogg_layout::maxPageSize);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t mode = input.byte();
  std::vector<std::uint8_t> bytes(input.rest().begin(), input.rest().end());
  // The top bit of mode keeps raw checksums when set and corrects them when clear, so inputs can
  // reach valid pages. The low seven bits pick the cut; for example, mode 0x85 keeps the bytes as
  // they are and cuts by shape 5.
  if ((mode & 0x80) == 0) bytes = fuzz::withCorrectedChecksums(std::move(bytes));
  const auto whole = pages(bytes, 0);
  fuzz::require(pages(bytes, mode & 0x7F) == whole);
  return 0;
}
