/*
 * Wires RadioPlayer::Services to fakes owned by RadioPlayerFixture, so a test drives time and
 * main-thread work through mainThread and inspects what the player asked of its recognisers and
 * proxies. Each factory captures its owner by pointer and keeps what it made, and the test reads
 * that back through latest(). settleCapture lets the broadcast recorder's capture queue, and the
 * main-thread work that queue posted, finish before a test checks results.
 */
#pragma once

// A RadioPlayer on a ManualMainThread with hand-driven fakes: platform players, song
// recognisers, and a proxy starter that records the callbacks of every start (the
// proxies are real and listen on loopback, but no fake player ever connects, so the
// test calls the callbacks itself).

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/radio_station.h"
#include "playback/player/radio_player.h"
#include "recording/broadcast_recorder_probe.h"
#include "support/fake_platform_player.h"

namespace tovalune {

// Lets GoogleTest print a PlaybackStatus in failure messages as case(station, message); GoogleTest
// finds it by argument-dependent lookup, so it has to stay in namespace tovalune.
inline void PrintTo(const PlaybackStatus& status, std::ostream* out)
{
    *out << caseName(status.statusCase()) << "(" << status.stationName()
         << (status.message().empty() ? "" : ", " + status.message()) << ")";
}

}  // namespace tovalune

namespace tovalune::test {

class FakeRecognizer final : public PlaybackRecognizer {
public:
    FakeRecognizer(std::string stationName, RecognitionCallback onRecognized)
        : stationName(std::move(stationName)), onRecognized(std::move(onRecognized))
    {
    }

    void startBatchPump() override { record("startBatchPump"); }
    void arm(std::optional<int> budget, std::optional<std::string> expectedTitle) override
    {
        // Recorded as arm(budget,title), with "-" for an absent value, for example arm(3,-).
        record("arm(" + (budget ? std::to_string(*budget) : std::string("-")) + "," + expectedTitle.value_or("-") +
               ")");
    }
    void disarm() override { record("disarm"); }
    void stop() override { record("stop"); }
    void ingest(std::span<const std::uint8_t> bytes, std::int64_t connectionID) override
    {
        record("ingest(" + std::to_string(bytes.size()) + "," + std::to_string(connectionID) + ")");
    }
    void contentTypeDidChange(const std::optional<std::string>& contentType, stream::StreamCaptureResourceKind,
                              std::int64_t connectionID) override
    {
        record("contentType(" + contentType.value_or("-") + "," + std::to_string(connectionID) + ")");
    }

    std::vector<std::string> calls() const
    {
        // Returns a copy made under the lock, so the caller can read it while other threads keep
        // recording.
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::string lastCall() const
    {
        std::lock_guard lock(mutex_);
        // An empty string when nothing has been recorded.
        return calls_.empty() ? std::string() : calls_.back();
    }

    const std::string stationName;
    const RecognitionCallback onRecognized;

private:
    void record(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    // Guards calls_; it is mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

class FakeRecognizers {
public:
    PlaybackRecognizerFactory factory()
    {
        // Captures this, so FakeRecognizers must outlive the player that calls the factory.
        return [this](const std::string& stationName, RecognitionCallback onRecognized) {
            auto recognizer = std::make_shared<FakeRecognizer>(stationName, std::move(onRecognized));
            made.push_back(recognizer);
            return recognizer;
        };
    }
    // Throws std::out_of_range through at() when nothing has been made yet.
    FakeRecognizer& latest() const { return *made.at(made.size() - 1); }

    std::vector<std::shared_ptr<FakeRecognizer>> made;
};

class ProxyStarts {
public:
    RadioPlayer::StreamProxyStarter starter()
    {
        return [this](net::Url url, stream::StreamProxyCallbacks callbacks) -> stream::StreamProxyStart {
            // The URL and callbacks are recorded before the failure check, so the test can still
            // see a start that failed.
            urls.push_back(url);
            this->callbacks.push_back(callbacks);
            if (failNext) {
                stream::StreamProxyStart failed;
                // std::exchange clears failNext, so only one start fails.
                failed.error = std::exchange(failNext, std::nullopt);
                return failed;
            }
            // The real server gets empty callbacks; the test invokes the recorded ones itself.
            return stream::StreamProxyServer::start(std::move(url), {});
        };
    }
    const stream::StreamProxyCallbacks& latest() const { return callbacks.at(callbacks.size() - 1); }

    std::vector<net::Url> urls;
    std::vector<stream::StreamProxyCallbacks> callbacks;
    std::optional<stream::StreamProxyError> failNext;
};

class RadioPlayerFixture : public ::testing::Test {
protected:
    RadioPlayerFixture()
    {
        RadioPlayer::Services services;
        services.makePlatformPlayer = players.factory();
        services.makeRecognizer = recognizers.factory();
        services.startProxy = proxies.starter();
        // Both clocks read the same manual clock, so advancing it moves wall time and uptime
        // together.
        services.wallClock = &mainThread.manualClock();
        services.uptimeClock = &mainThread.manualClock();
        // player is the last member, so it is destroyed first, while the fakes its factories point
        // to still exist.
        player = std::make_unique<RadioPlayer>(mainThread, std::move(services));
    }

    static std::shared_ptr<RadioStation> makeStation(std::string name, std::string url)
    {
        return RadioStation::make(RadioStation::Fields{.name = std::move(name), .streamURLString = std::move(url)});
    }

    static net::Url url(std::string_view text) { return *net::Url::parse(text); }

    // What the capture's queue had queued has run, and so have its hops to the main thread.
    void settleCapture()
    {
        auto& capture = player->broadcastRecorder().capture();
        // An empty task waited for with sync can only finish after everything queued before it.
        capture.queue().sync([] {});
        // Then runs what those tasks posted to the main thread.
        mainThread.runPending();
    }

    ManualMainThread mainThread;
    FakePlatformPlayers players;
    FakeRecognizers recognizers;
    ProxyStarts proxies;
    std::unique_ptr<RadioPlayer> player;
};

}  // namespace tovalune::test
