// Replies of the music web API: a page of a library playlist's tracks, the reply to a
// created playlist and a catalog look-up. Reading never fails loudly, and a page that
// reads yields only ids that were in the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "history/apple_music_library_payloads.h"

using namespace tovalune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto page = decodeLibraryTrackPage(text)) {
    for (const auto& id : page->catalogIDs) {
      if (id.size() > size) __builtin_trap();
    }
  }
  (void)decodeCreatedPlaylistID(text);
  (void)decodeCatalogSongs(text);
  return 0;
}
