#pragma once

// Turns downloaded image bytes (a station logo, a song's artwork) into a small upright
// thumbnail without keeping the full-size picture. Stateless; callable from any thread.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tovalune::recognition {

// An image whose longer side is at most `maxPixelSize` pixels (never enlarged), with the
// file's orientation applied; one point per pixel. None for bytes that are not a decodable
// image, for a declared size beyond the decode limit, and for a size below 1.
std::optional<QImage> downsampledImage(const QByteArray& data, int maxPixelSize);

} // namespace tovalune::recognition
