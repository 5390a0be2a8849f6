#pragma once

// A picture as PNG bytes, written with the cheapest settings every reader still takes:
// no row filters and zlib's fastest level. Now Playing artwork is read once by the
// desktop from a private folder; its size hardly matters, the time to write it does.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tovalune::platform {

// None for a null picture or when libpng fails.
std::optional<QByteArray> fastPng(const QImage& image);

} // namespace tovalune::platform
