/*
 * Runs a three-step fallback for one artwork request: cover, then logo, then placeholder. Each
 * step moves on when its URL or seed is missing or its download gives no image that can be
 * decoded. Every asynchronous callback holds only a weak reference, so once the owners release the
 * load, later results are dropped and done_ never fires. Downloaded bytes pass through
 * continuation(), which decodes them before the next step sees them. make() is the only way to
 * create a load, because weak_from_this needs a shared owner.
 */
#include "recognition/nowplaying/now_playing_artwork_load.h"

#include "recognition/artwork/thumbnail_decoder.h"

#include <utility>

namespace tovalune::recognition {

std::shared_ptr<NowPlayingArtworkLoad> NowPlayingArtworkLoad::make(NowPlayingArtworkRequest request,
                                                                   NowPlayingArtworkSources& sources,
                                                                   PlaceholderArtworkRenderer& placeholders,
                                                                   double placeholderScale, Done done)
{
    // MakeKey is private, so outside code cannot name it and must call make(). The public
    // constructor exists only so that make_shared can reach it.
    return std::make_shared<NowPlayingArtworkLoad>(MakeKey{}, std::move(request), sources, placeholders,
                                                   placeholderScale, std::move(done));
}

NowPlayingArtworkLoad::NowPlayingArtworkLoad(MakeKey, NowPlayingArtworkRequest request,
                                             NowPlayingArtworkSources& sources,
                                             PlaceholderArtworkRenderer& placeholders, double placeholderScale,
                                             Done done)
    : request_(std::move(request)),
      sources_(sources),
      placeholderScale_(placeholderScale),
      placeholders_(placeholders),
      done_(std::move(done))
{
}

// Starting is kept out of make() and the constructor, because weak_from_this() is empty during
// construction and callbacks made there would never reach the load.
void NowPlayingArtworkLoad::start()
{
    tryTrackArtwork();
}

void NowPlayingArtworkLoad::tryTrackArtwork()
{
    // With no cover URL, the chain falls through to the logo at once, in the same call.
    if (!request_.trackArtworkURL) {
        tryStationLogo();
        return;
    }
    sources_.trackArtwork(*request_.trackArtworkURL, continuation([](NowPlayingArtworkLoad& load, auto image) {
                              if (image)
                                  load.finish(std::move(image));
                              else
                                  load.tryStationLogo();
                          }));
}

void NowPlayingArtworkLoad::tryStationLogo()
{
    if (!request_.stationLogoURL) {
        finishWithPlaceholder();
        return;
    }
    sources_.stationLogo(*request_.stationLogoURL, continuation([](NowPlayingArtworkLoad& load, auto image) {
                             if (image)
                                 load.finish(std::move(image));
                             else
                                 load.finishWithPlaceholder();
                         }));
}

void NowPlayingArtworkLoad::finishWithPlaceholder()
{
    // Without a seed no placeholder can be drawn, so done_ receives no picture at once.
    if (!request_.seed) {
        finish(std::nullopt);
        return;
    }
    // The renderer delivers a QImage, so this callback skips continuation()'s decoding but keeps
    // the same weak guard.
    placeholders_.render(*request_.seed, request_.colorScheme, kPlaceholderSize, placeholderScale_,
                         [weak = weak_from_this()](std::optional<QImage> image) {
                             if (const std::shared_ptr<NowPlayingArtworkLoad> load = weak.lock())
                                 load->finish(std::move(image));
                         });
}

void NowPlayingArtworkLoad::finish(std::optional<QImage> image)
{
    // done_ may release the last owner. Callers that came through continuation() or the render
    // callback are still kept alive by their lock until they return.
    done_(*this, std::move(image));
}

NowPlayingArtworkSources::BytesHandler NowPlayingArtworkLoad::continuation(
    std::function<void(NowPlayingArtworkLoad&, std::optional<QImage>)> next)
{
    return [weak = weak_from_this(), next = std::move(next)](std::optional<QByteArray> bytes) {
        // Held for the whole step: the owner may let go of the load inside `done_`.
        const std::shared_ptr<NowPlayingArtworkLoad> load = weak.lock();
        if (!load)
            return;
        std::optional<QImage> image;
        // Bytes that do not decode leave image empty, just like missing bytes, so the step falls
        // through to the next one.
        if (bytes)
            image = downsampledImage(*bytes, kMaxDownloadedPixelSize);
        next(*load, std::move(image));
    };
}

} // namespace tovalune::recognition
