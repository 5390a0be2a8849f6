#pragma once

// Artwork sources that answer only when the test says so, so a test can hold a download
// open while the player moves on.

#include "recognition/nowplaying/now_playing_artwork_sources.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tovalune::test {

class ScriptedArtworkSources final : public recognition::NowPlayingArtworkSources {
public:
    struct Request {
        net::Url url;
        BytesHandler done;
    };

    void trackArtwork(const net::Url& url, BytesHandler done) override { tracks.push_back({url, std::move(done)}); }
    void stationLogo(const net::Url& url, BytesHandler done) override { logos.push_back({url, std::move(done)}); }

    static void answer(std::vector<Request>& requests, std::size_t index, std::optional<QByteArray> bytes)
    {
        BytesHandler done = std::move(requests.at(index).done);
        done(std::move(bytes));
    }

    std::vector<Request> tracks;
    std::vector<Request> logos;
};

// PNG bytes of a picture of one colour.
inline QByteArray pngBytes(QColor colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace tovalune::test
