// The settings file. Whatever it yields writes out as a document that reads back to the
// same values.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/settings/settings_document.h"

using namespace tovalune::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SettingsDocument document = decodeSettingsDocument(text);
  const std::string encoded = encodeSettingsDocument(document.values);
  const SettingsDocument reread = decodeSettingsDocument(encoded);
  if (reread.problem || reread.values != document.values) __builtin_trap();
  return 0;
}
