/*
 * Draws placeholders off the main thread: render() queues the drawing on the renderer's own serial
 * queue, so pictures are drawn one at a time in call order, and posts each result back to the main
 * thread tied to alive_, so a callback is dropped once the renderer is gone.
 */
#include "recognition/nowplaying/placeholder_artwork_renderer.h"

#include "concurrency/serial_queue.h"
#include "recognition/artwork/placeholder_artwork.h"
#include "recognition/artwork/placeholder_artwork_cache.h"

#include <utility>

namespace tovalune::recognition {

PlaceholderArtworkRenderer::PlaceholderArtworkRenderer(MainThread& mainThread)
    : mainThread_(mainThread), queue_(std::make_unique<SerialQueue>("io.quorvane.Sorrelkin.PlaceholderArtwork"))
{
}

PlaceholderArtworkRenderer::~PlaceholderArtworkRenderer() = default;

void PlaceholderArtworkRenderer::render(std::string seed, ColorScheme scheme, double size, double scale, Done done)
{
    // The queued work captures the main thread, the arguments and only a weak pointer to alive_,
    // so it never touches the renderer itself.
    queue_->async([&mainThread = mainThread_, alive = std::weak_ptr<bool>(alive_), seed = std::move(seed), scheme,
                   size, scale, done = std::move(done)]() mutable {
        // The shared cache is thread-safe; QImage and QPainter on images work on any thread.
        std::optional<QImage> image =
            RipplesArtwork::image(seed, scheme, size, scale, RipplesArtworkCache::shared());
        mainThread.postWeak(alive, [image = std::move(image), done = std::move(done)](bool&) mutable {
            done(std::move(image));
        });
    });
}

} // namespace tovalune::recognition
