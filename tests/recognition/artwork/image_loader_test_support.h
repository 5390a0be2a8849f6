#pragma once

// Shared by the station logo and track artwork tests: image bytes, waiting for a loader's
// answer while Qt's event loop runs, and a body too long to ever finish.

#include "concurrency/clock.h"
#include "net/url.h"
#include "recognition/artwork/image_loader_options.h"
#include "support/loopback_server.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tovalune::test {

inline QByteArray encodedImage(const QColor& colour, int width, int height, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

inline std::string asString(const QByteArray& bytes) {
    return bytes.toStdString();
}

inline net::Url urlOf(const std::string& text) {
    auto url = net::Url::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    return url.value_or(net::Url());
}

// Only the byte caps and explicit aborts may end a test transfer early, not a slow machine.
inline recognition::ImageLoaderOptions testLoaderOptions(const MonotonicClock& clock,
                                                         std::optional<std::filesystem::path> diskCacheFolder = {}) {
    recognition::ImageLoaderOptions options;
    options.diskCacheFolder = std::move(diskCacheFolder);
    options.clock = std::cref(clock);
    options.timeouts = {.idle = std::chrono::seconds(60), .whole = std::chrono::seconds(120)};
    return options;
}

// Collects one answer of a loader.
template <class T>
class Awaited {
public:
    std::function<void(std::optional<T>)> handler() {
        return [state = state_](std::optional<T> result) {
            ++state->calls;
            state->result = std::move(result);
        };
    }

    bool arrived() const { return state_->calls > 0; }
    int calls() const { return state_->calls; }

    // Runs the event loop until the answer is in.
    std::optional<T> wait() const {
        EXPECT_TRUE(waitUntil(pumpQtEvents, [this] { return arrived(); })) << "no answer from the loader";
        return state_->result;
    }

private:
    struct State {
        int calls = 0;
        std::optional<T> result;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A 200 response whose body would go on far past any cap; records how it ended.
class EndlessBody {
public:
    static constexpr std::size_t kTotalBytes = 128 * 1024 * 1024;

    Response response(std::string contentType) const {
        return Response::stream(
            [state = state_](Writer& writer) {
                const std::string piece(64 * 1024, '\x5A');
                while (writer.bodyBytesWritten() < kTotalBytes) {
                    if (!writer.write(piece)) {
                        state->clientLeft = true;
                        break;
                    }
                }
                state->bytesWritten = writer.bodyBytesWritten();
                state->ended = true;
                return !state->clientLeft;
            },
            std::move(contentType));
    }

    bool ended() const { return state_->ended; }
    bool clientLeft() const { return state_->clientLeft; }
    std::size_t bytesWritten() const { return state_->bytesWritten; }

private:
    struct State {
        std::atomic<bool> ended{false};
        std::atomic<bool> clientLeft{false};
        std::atomic<std::size_t> bytesWritten{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tovalune::test
