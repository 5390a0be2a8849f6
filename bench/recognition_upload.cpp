// What one recognition request costs: the bytes a 6-second batch becomes in each upload
// encoding, the CPU to encode it, and the whole request (encoding, form, TLS, answer) against
// a loopback fake of the service, with the CPU of every thread of the process counted.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <variant>

#include "platform/recognition/audd_http_client.h"
#include "platform/recognition/pcm_clip_encoder.h"
#include "support/audd_fake_service.h"

namespace {

using tovalune::platform::ClipEncoding;

// Seconds of audio in one batch; it sets the frame count of the test audio and divides the encoded
// size to give a bit rate.
constexpr double kBatchSeconds = 6.0;

// Something like music for the encoders: a few drifting partials over quiet noise. A pure
// tone would flatter the lossless encoder.
const tovalune::platform::PcmBuffer& batchAudio() {
    // Built on the first call and then reused by every benchmark and iteration, so each encoding
    // gets identical input.
    static const tovalune::platform::PcmBuffer audio = [] {
        tovalune::platform::PcmBuffer made;
        const auto frames = static_cast<std::size_t>(kBatchSeconds * made.sampleRate);
        // A fixed seed keeps the noise, and so the encoded sizes, the same from run to run.
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 0.02f);
        made.samples.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / made.sampleRate;
            double value = 0;
            // Five partials, each weighted 0.12 under an envelope of 0.6 to 1.0, peak at 5 × 0.12
            // = 0.6, so the sum plus noise with a 0.02 deviation stays well inside ±1.
            for (const double partial : {220.0, 330.0, 495.0, 742.5, 1113.75}) {
                // Each partial's frequency drifts by up to 1% with sin(t), and its loudness swells
                // at 0.5 Hz with a phase of its own, offset by the partial's frequency.
                value += 0.12 * std::sin(2 * std::numbers::pi * partial * (1 + 0.01 * std::sin(t)) * t) *
                         (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.5 * t + partial));
            }
            made.samples[i] = static_cast<float>(value) + noise(random);
        }
        return made;
    }();
    return audio;
}

void encodeBatch(benchmark::State& state, ClipEncoding encoding) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto result = tovalune::platform::encodeClip(batchAudio(), encoding);
        if (const auto* error = std::get_if<tovalune::platform::ClipEncodeError>(&result)) {
            state.SkipWithError(error->description.c_str());
            return;
        }
        // Each iteration encodes the same batch, so the last size stands for all of them.
        bytes = std::get<tovalune::platform::EncodedClip>(result).bytes.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes_per_request"] = double(bytes);
    // For example, 36000 bytes × 8 / 1000 / 6 s gives 48 kbit/s.
    state.counters["kbit_per_second"] = double(bytes) * 8 / 1000 / kBatchSeconds;
}

void requestToLoopbackFake(benchmark::State& state, ClipEncoding encoding) {
    // Qt keeps the arguments for the application's life.
    static int argc = 1;
    static char name[] = "bench_recognition_upload";
    static char* argv[] = {name, nullptr};
    // Qt needs an application object before the HTTP client runs; both request benchmarks share
    // this single one.
    static QCoreApplication application(argc, argv);
    tovalune::test::AudDFakeService audd;
    audd.answerWith({tovalune::test::auddSampleAnswer("success_apple_music_spotify_musicbrainz")});
    tovalune::platform::AudDHttpOptions options;
    // Trusting the fake's authority lets the TLS handshake to the loopback fake succeed.
    options.extraTrustedCertificates = {audd.caCertificate()};
    tovalune::platform::AudDHttpClient client(options);
    const tovalune::platform::AudDConfiguration configuration{audd.endpoint(),
                                                             tovalune::platform::AudDToken("bench-token")};
    for (auto _ : state) {
        // Encoding runs inside the loop, so each timed request includes its encoding.
        auto encoded = tovalune::platform::encodeClip(batchAudio(), encoding);
        const auto* clip = std::get_if<tovalune::platform::EncodedClip>(&encoded);
        if (clip == nullptr) {
            state.SkipWithError("encoding failed");
            return;
        }
        const auto answer = client.post(configuration, *clip);
        if (!std::holds_alternative<tovalune::platform::AudDHttpAnswer>(answer)) {
            state.SkipWithError("the request failed");
            return;
        }
    }
    // Reports the body of the last request the fake received: the encoded clip plus its form
    // framing.
    state.counters["request_body_bytes"] = double(audd.server().requests().back().body.size());
}

}  // namespace

BENCHMARK_CAPTURE(encodeBatch, ogg_opus, ClipEncoding::oggOpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeBatch, flac, ClipEncoding::flac)->Unit(benchmark::kMillisecond);
// Process CPU time counts every thread, including the fake's server, while the reported time is
// wall-clock.
BENCHMARK_CAPTURE(requestToLoopbackFake, ogg_opus, ClipEncoding::oggOpus)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(requestToLoopbackFake, flac, ClipEncoding::flac)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_MAIN();
