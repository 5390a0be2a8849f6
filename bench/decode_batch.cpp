// Time to decode one 6-second capture batch of each format, and its share of the 6 s of
// real time the batch covers (the pump decodes one batch per 6 s tick).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/media/gst_audio_batch_decoder.h"
#include "support/encoded_audio_fixtures.h"

namespace {

constexpr double kBatchSeconds = 6.0;

// Encodes each format's 6-second tone once per run and caches it by extension. An empty result is
// cached as well, so it is not encoded again. The returned reference stays valid because map
// entries do not move.
const std::vector<std::uint8_t>& batch(const std::string& extension) {
    static std::map<std::string, std::vector<std::uint8_t>> batches;
    auto [entry, inserted] = batches.try_emplace(extension);
    if (inserted) {
        entry->second = tovalune::test::encodeToneFixture(extension, kBatchSeconds);
    }
    return entry->second;
}

void decodeBatch(benchmark::State& state, const std::string& extension) {
    tovalune::platform::GstAudioBatchDecoder decoder;
    const std::vector<std::uint8_t>& bytes = batch(extension);
    if (bytes.empty()) {
        state.SkipWithError("could not encode the fixture");
        return;
    }
    double totalSeconds = 0;
    // Only the decode call is timed, so the result check and DoNotOptimize are not counted.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto result = decoder.decode(bytes, extension);
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!std::holds_alternative<tovalune::platform::DecodedAudio>(result)) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    // Mean decode time per batch. For example, 4 iterations totalling 0.12 s give 0.03 s per batch
    // and a ratio of 0.03 / 6 = 0.005.
    const double perBatch = totalSeconds / double(state.iterations());
    state.counters["batch_bytes"] = double(bytes.size());
    state.counters["seconds_per_batch"] = perBatch;
    // Values below 1 mean a batch decodes faster than the 6 s of audio it holds.
    state.counters["ratio_to_realtime"] = perBatch / kBatchSeconds;
}

}  // namespace

// Each capture registers a benchmark named decodeBatch/<format> and passes that extension to both
// the fixture cache and the decoder.
BENCHMARK_CAPTURE(decodeBatch, mp3, std::string("mp3"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBatch, aac, std::string("aac"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBatch, ts, std::string("ts"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBatch, mp4, std::string("mp4"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBatch, opus, std::string("opus"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBatch, ogg, std::string("ogg"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
