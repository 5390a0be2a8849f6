#pragma once

// Draws Now Playing placeholders on a queue of its own: a 1024-pixel picture takes far
// longer than a frame, and a title change must not hold up the menu and tray. Results
// come back on the main thread, after the call has returned.

#include "concurrency/main_thread.h"
#include "recognition/artwork/placeholder_artwork_layout.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovalune {
class SerialQueue;
}

namespace tovalune::recognition {

class PlaceholderArtworkRenderer {
public:
    using Done = std::function<void(std::optional<QImage>)>;

    explicit PlaceholderArtworkRenderer(MainThread& mainThread);
    // Finishes the drawing under way; results not delivered yet are dropped.
    ~PlaceholderArtworkRenderer();

    PlaceholderArtworkRenderer(const PlaceholderArtworkRenderer&) = delete;
    PlaceholderArtworkRenderer& operator=(const PlaceholderArtworkRenderer&) = delete;

    void render(std::string seed, ColorScheme scheme, double size, double scale, Done done);

private:
    MainThread& mainThread_;
    // Lives as long as the renderer: results posted after it went are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace tovalune::recognition
