// Downloaded logo and artwork bytes turned into thumbnails.

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "recognition/artwork/thumbnail_decoder.h"

using namespace tovalune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  // The first byte sets a limit from 1 to 128 pixels. For example, byte 200 gives 1 + 72 = 73.
  const int maxPixelSize = 1 + input.byte() % 128;
  const auto bytes = input.rest();
  const QByteArray image(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  // Returning no thumbnail is accepted. One that is returned must be non-null, with its longer
  // side within the limit.
  if (const auto thumbnail = recognition::downsampledImage(image, maxPixelSize)) {
    fuzz::require(!thumbnail->isNull());
    fuzz::require(std::max(thumbnail->width(), thumbnail->height()) <= maxPixelSize);
  }
  return 0;
}
