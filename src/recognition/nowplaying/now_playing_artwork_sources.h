#pragma once

// Where Now Playing artwork is downloaded from: the song's cover and the station's logo,
// as image bytes. Results come back on the main thread, after the call has returned; none
// when there are no bytes to be had.

#include "net/url.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace tovalune::recognition {

class NowPlayingArtworkSources {
public:
    using BytesHandler = std::function<void(std::optional<QByteArray>)>;

    virtual ~NowPlayingArtworkSources() = default;

    virtual void trackArtwork(const net::Url& url, BytesHandler done) = 0;
    virtual void stationLogo(const net::Url& url, BytesHandler done) = 0;
};

} // namespace tovalune::recognition
