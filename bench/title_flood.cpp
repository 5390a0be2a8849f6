// A loopback station that announces a new ICY title after every 16 audio bytes, played by
// Tovalune's RadioPlayer (real proxy, GStreamer, Qt main thread) for a while: how many
// titles the station sent, how many log lines the flood left, the process's RSS over time,
// and how long work posted to the main thread waits before it runs (sampled every 50 ms).
//
//   bench_title_flood [--benchmark_min_time=...]   TITLE_FLOOD_SECONDS (default 20)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "concurrency/qt_main_thread.h"
#include "library/log/app_log.h"
#include "library/radio_station.h"
#include "platform/logsink/stderr_log_sink.h"
#include "radio_bench_support.h"
#include "support/encoded_audio_fixtures.h"
#include "support/icy_stream.h"
#include "support/loopback_server.h"
#include "text/number_format.h"
#include "benchmark_run.h"

namespace {

using namespace tovalune;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Audio bytes between metadata blocks. The same value goes out as the icy-metaint header and sets
// the size of each audio slice, so every 16 audio bytes are followed by a new title.
constexpr std::size_t kMetaInterval = 16;
// Pause between main-thread wait samples. Each pass also spends the measured wait itself, so
// samples come at least 50 ms apart.
constexpr auto kSampleEvery = 50ms;
// How long the player gets to report its first title before the run is skipped with an error.
constexpr auto kStartDeadline = 30s;

// TITLE_FLOOD_SECONDS when it parses to a positive int, else 20. For example "0", "abc" or an
// unset variable all give 20. It is read again on every pass of the measuring loop.
int floodSeconds()
{
    const char* value = std::getenv("TITLE_FLOOD_SECONDS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 20;
}

// An unset, empty or bare "fakesink" value becomes "fakesink sync=true", so the fake sink consumes
// audio against the clock instead of as fast as it arrives.
std::string sinkDescription()
{
    const char* value = std::getenv(platform::kAudioSinkVariable);
    const std::string sink = value != nullptr ? value : "";
    return sink.empty() || sink == "fakesink" ? "fakesink sync=true" : sink;
}

// Writes to stderr as the program does without a journal, and counts the lines.
class CountingLogSink final : public platform::LogSink {
public:
    // Counts each entry before passing it on to the stderr sink.
    void write(const platform::LogEntry& entry) override
    {
        ++lines;
        stderrSink_.write(entry);
    }

    // Grows for the whole process, so the benchmark takes differences from a baseline and never
    // resets it.
    std::atomic<std::size_t> lines{0};

private:
    platform::StderrLogSink stderrSink_;
};

// Runs the Qt event loop for about `duration`.
void spin(std::chrono::milliseconds duration)
{
    // processEvents waits at most 10 ms per call, so the loop can overrun `duration` by about that
    // much plus handler time.
    QEventLoop loop;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        loop.processEvents(QEventLoop::AllEvents, 10);
}

void titleFlood(benchmark::State& state)
{
    // A 4-second MP3 tone that the route below loops over endlessly.
    const auto audioBytes = test::encodeToneFixture("mp3", 4.0);
    const std::string audio(audioBytes.begin(), audioBytes.end());
    std::atomic<std::size_t> titlesSent{0};
    test::LoopbackServer server;
    server.route("/flood", test::Response::stream([&](test::Writer& writer) {
                               // The offset advances by 16 and wraps modulo the fixture length, so
                               // the stream only ends when a write fails.
                               for (std::size_t offset = 0;; offset = (offset + kMetaInterval) % audio.size()) {
                                   // Each block gets the next number after those already
                                   // delivered, so consecutive blocks always carry different
                                   // titles ("Flood - 1", "Flood - 2", …).
                                   const std::size_t number = titlesSent.load() + 1;
                                   const std::string block =
                                       audio.substr(offset, kMetaInterval) +
                                       test::icyMetadataBlock(test::icyTitleText("Flood - " + std::to_string(number)));
                                   // A failed write, such as after the client disconnects, ends
                                   // the stream.
                                   if (!writer.write(block))
                                       return false;
                                   // Set only after a successful write, so titlesSent counts
                                   // delivered blocks.
                                   titlesSent = number;
                               }
                           }).withHeader("icy-metaint", std::to_string(kMetaInterval)));

    auto logSink = std::make_shared<CountingLogSink>();
    // Routes the program's log through the counting sink for the whole run.
    AppLog::configure(nullptr, logSink);

    for (auto _ : state) {
        // A fresh main thread and player for each iteration; with Iterations(1) there is exactly
        // one.
        QtMainThread mainThread;
        auto player = bench::makeRadioPlayer(mainThread, sinkDescription());
        const auto station =
            RadioStation::make(RadioStation::Fields{.name = "Flood", .streamURLString = server.url("/flood")});
        player->play(*station);
        const auto startBy = Clock::now() + kStartDeadline;
        // Pumps events in 10 ms steps until the first title shows up or 30 s pass.
        while (!player->currentTrackTitle() && Clock::now() < startBy)
            spin(10ms);
        if (!player->currentTrackTitle()) {
            state.SkipWithError("no title arrived");
            break;
        }

        // Baselines are taken after the first title, so startup does not count toward the figures.
        const double rssAtStart = bench::rssMiB();
        const std::size_t sentAtStart = titlesSent.load();
        const std::size_t logLinesAtStart = logSink->lines.load();
        std::vector<double> latencies;
        std::vector<double> rssSeries;
        const auto started = Clock::now();
        auto nextRss = started;
        while (Clock::now() - started < std::chrono::seconds(floodSeconds())) {
            const auto posted = Clock::now();
            bool ran = false;
            // Posts a no-op and pumps events until it has run; the time from post to run is one
            // wait sample.
            mainThread.post([&ran] { ran = true; });
            while (!ran)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
            // RSS is sampled once per second, starting at once. nextRss steps by whole seconds
            // from the start, so a late pass does not shift later samples.
            if (Clock::now() >= nextRss) {
                rssSeries.push_back(bench::rssMiB());
                nextRss += 1s;
            }
            spin(kSampleEvery);
        }
        // Elapsed time and log lines are read before stop(), so shutdown is not counted.
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        const std::size_t logLines = logSink->lines.load() - logLinesAtStart;
        player->stop();
        // Lets events queued by stop() run before the player is destroyed.
        spin(200ms);

        // Sorting makes the median the middle element (400 samples → index 200) and the maximum
        // the last.
        std::sort(latencies.begin(), latencies.end());
        state.counters["titles_per_s"] = double(titlesSent.load() - sentAtStart) / elapsed;
        state.counters["log_lines"] = double(logLines);
        state.counters["rss_start_MiB"] = rssAtStart;
        // Reported as 0 when no RSS sample was taken.
        state.counters["rss_end_MiB"] = rssSeries.empty() ? 0 : rssSeries.back();
        state.counters["rss_max_MiB"] = rssSeries.empty() ? 0 : *std::max_element(rssSeries.begin(), rssSeries.end());
        state.counters["main_wait_median_ms"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
        state.counters["main_wait_max_ms"] = latencies.empty() ? 0 : latencies.back();
        std::cout << "RSS MiB each second:";
        for (const double rss : rssSeries)
            std::cout << ' ' << text::formatFixed(rss, 1);
        std::cout << '\n';
    }
}

}  // namespace

// A single iteration, reported in seconds.
BENCHMARK(titleFlood)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    // The benchmark pumps Qt events, so the application object must exist before benchmarks run.
    QCoreApplication application(argc, argv);
    return tovalune::bench::runBenchmarks(argc, argv);
}
