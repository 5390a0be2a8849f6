// Time from play to the playing status for one paced loopback MP3 station (320 kbit/s in
// real time after a 64 KiB burst, as stations send): through the local
// proxy (RadioPlayer::playPreview, as the program plays) and with playbin pointed
// straight at the station (GstPlatformPlayer on the station's URL). Prints both medians
// and their ratio; the proxy should cost at most 5 % (ratio <= 1.05). A third run of the
// proxy with a bare platform player shows how much of the difference is the proxy hop.
//
// The audio sink is TOVALUNE_AUDIO_SINK when set, else "fakesink sync=true" (a sink
// that plays in real time without a sound device).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "radio_bench_support.h"
#include "support/encoded_audio_fixtures.h"
#include "support/loopback_server.h"
#include "support/paced_station.h"
#include "text/number_format.h"
#include "benchmark_run.h"

namespace {

using namespace tovalune;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;
// A start that takes longer than this counts as broken, not slow.
constexpr std::chrono::seconds kStartDeadline{30};
// How often the main-thread loop looks for news while waiting.
constexpr std::chrono::microseconds kPollInterval{100};

std::string sinkDescription()
{
    const char* value = std::getenv(platform::kAudioSinkVariable);
    return value != nullptr && *value != '\0' ? value : "fakesink sync=true";
}

// One station for all runs: 4 seconds of MP3 repeated forever, each connection from the start.
test::LoopbackServer& station()
{
    static const auto server = [] {
        constexpr int kbps = 320;
        constexpr std::size_t bytesPerSecond = kbps * 1000 / 8;
        auto made = std::make_unique<test::LoopbackServer>();
        const auto mp3 = test::encodeToneFixture("mp3", 4.0, 440, kbps);
        made->route("/station.mp3", test::pacedStation({.audio = std::string(mp3.begin(), mp3.end()),
                                                        .bytesPerSecond = bytesPerSecond,
                                                        .burst = std::chrono::milliseconds(64 * 1024 * 1000 /
                                                                                           bytesPerSecond)}));
        return made;
    }();
    return *server;
}

std::vector<double>& samples(const std::string& name)
{
    static std::map<std::string, std::vector<double>> all;
    return all[name];
}

// Runs the main-thread loop until `done` holds; false at the deadline.
template <class Condition>
bool runUntil(ManualMainThread& mainThread, Condition done)
{
    const auto deadline = Clock::now() + kStartDeadline;
    while (!done()) {
        mainThread.runPending();
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

void throughProxy(benchmark::State& state)
{
    ManualMainThread mainThread;
    const auto owned = bench::makeRadioPlayer(mainThread, sinkDescription());
    RadioPlayer& player = *owned;
    const auto url = *net::Url::parse(station().url("/station.mp3"));
    // One untimed start first: plugin loading and first-use costs are not what is measured.
    player.playPreview("Bench", url);
    runUntil(mainThread, [&] { return player.playbackStatus() == PlaybackStatus::playing("Bench") || !player.isPlaying(); });
    player.stop();

    for (auto _ : state) {
        const auto started = Clock::now();
        player.playPreview("Bench", url);
        const bool playing = runUntil(mainThread, [&] {
            return player.playbackStatus() == PlaybackStatus::playing("Bench") || !player.isPlaying();
        });
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (!playing || !player.isPlaying()) {
            state.SkipWithError("the station did not start playing");
            break;
        }
        state.SetIterationTime(seconds);
        samples("proxy").push_back(seconds);
        player.stop();
    }
}

void direct(benchmark::State& state)
{
    ManualMainThread mainThread;
    const std::string sink = sinkDescription();
    bool isWarmUp = true;
    while (isWarmUp || state.KeepRunning()) {
        const auto started = Clock::now();
        platform::GstPlatformPlayer player(mainThread, station().url("/station.mp3"), platform::PlatformPlayerOptions{},
                                           sink);
        bool isPlaying = false;
        bool failed = false;
        platform::PlatformPlayerObserver observer;
        observer.onTimeControlStatus = [&](platform::TimeControlStatus status) {
            isPlaying = status == platform::TimeControlStatus::playing;
        };
        observer.onItemStatus = [&](platform::PlayerItemStatus status) {
            failed = status == platform::PlayerItemStatus::failed;
        };
        auto subscription = player.observe(std::move(observer));
        player.play();
        const bool done = runUntil(mainThread, [&] { return isPlaying || failed; });
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (!done || failed) {
            state.SkipWithError("the station did not start playing");
            break;
        }
        player.pause();
        if (std::exchange(isWarmUp, false))
            continue;  // untimed, as for the proxy
        state.SetIterationTime(seconds);
        samples("direct").push_back(seconds);
    }
}

// The proxy and the platform player without the rest of RadioPlayer: tells the proxy
// hop's share apart from the player's own start-up work.
void proxyHopOnly(benchmark::State& state)
{
    ManualMainThread mainThread;
    const std::string sink = sinkDescription();
    const auto url = *net::Url::parse(station().url("/station.mp3"));
    for (auto _ : state) {
        const auto started = Clock::now();
        auto proxy = stream::StreamProxyServer::start(url, {});
        if (!proxy.server) {
            state.SkipWithError("the proxy did not start");
            break;
        }
        platform::GstPlatformPlayer player(mainThread, proxy.server->localURL().toString(), platform::PlatformPlayerOptions{}, sink);
        bool isPlaying = false;
        platform::PlatformPlayerObserver observer;
        observer.onTimeControlStatus = [&](platform::TimeControlStatus status) {
            isPlaying = status == platform::TimeControlStatus::playing;
        };
        auto subscription = player.observe(std::move(observer));
        player.play();
        if (!runUntil(mainThread, [&] { return isPlaying; })) {
            state.SkipWithError("the station did not start playing");
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        state.SetIterationTime(seconds);
        samples("proxy hop").push_back(seconds);
        proxy.server->stop();
        player.pause();
    }
}

}  // namespace

BENCHMARK(direct)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(proxyHopOnly)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(throughProxy)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (const int failed = tovalune::bench::runBenchmarks(argc, argv))
        return failed;

    const double directMedian = bench::median(samples("direct"));
    const double proxyMedian = bench::median(samples("proxy"));
    std::cout << "first audio, median of " << samples("direct").size()
              << " direct runs: " << text::formatFixed(directMedian * 1000, 1) << " ms\n";
    std::cout << "first audio, median of " << samples("proxy").size()
              << " runs through the proxy: " << text::formatFixed(proxyMedian * 1000, 1) << " ms\n";
    std::cout << "  (proxy and platform player alone: " << text::formatFixed(bench::median(samples("proxy hop")) * 1000, 1)
              << " ms)\n";
    if (directMedian > 0)
        std::cout << "ratio proxy/direct: " << text::formatFixed(proxyMedian / directMedian, 3) << " (goal <= 1.05)\n";
    return 0;
}
