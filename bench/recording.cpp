// CPU time per minute of recorded audio: a 320 kbit/s MP3 stream written as it arrives, and an
// Ogg Opus stream remuxed into its own file, each fed in 16 KiB chunks through the capture's
// queue and finished (without the audio-stream check). Reported as process CPU time per
// iteration, one iteration being one minute of audio.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "recording/broadcast_recording_capture.h"
#include "support/encoded_audio_fixtures.h"
#include "support/temp_dir.h"

namespace {

using namespace tovalune;

constexpr std::size_t kChunkBytes = 16 * 1024;
// 320 kbit/s for 60 s.
constexpr std::size_t kMp3MinuteBytes = 320'000 / 8 * 60;

void recordOneMinute(benchmark::State& state, const std::vector<std::uint8_t>& minute, const std::string& contentType,
                     const std::string& extension)
{
    const test::TempDir folder("tovalune-bench-recording");
    for (auto _ : state) {
        BroadcastRecordingCapture capture;
        capture.queue().sync([&] {
            capture.reset(1);
            capture.handleResponse(contentType, stream::StreamCaptureResourceKind::continuous, 1, 1);
        });
        // Ogg needs its headers before a recording can start.
        std::size_t offset = 0;
        const std::size_t lead = extension == "opus" ? std::min<std::size_t>(minute.size(), kChunkBytes) : 0;
        if (lead > 0) {
            capture.receive(std::span(minute).first(lead), 1, 1);
            offset = lead;
        }
        const auto refused = capture.queue().sync([&] {
            return capture.start(extension, std::make_unique<RecordingDestinationAccess>(folder.path(), nullptr),
                                 "Bench FM", std::chrono::system_clock::now());
        });
        if (refused) {
            state.SkipWithError(refused->description.c_str());
            return;
        }
        for (; offset < minute.size(); offset += kChunkBytes)
            capture.receive(std::span(minute).subspan(offset, std::min(kChunkBytes, minute.size() - offset)), 1, 1);
        // Written on the settling queue, read once that queue has run it.
        BroadcastRecordingFinish finished = BroadcastRecordingCaptureError{"not finished"};
        capture.queue().sync([&] {
            capture.finishInBackground([&finished](const BroadcastRecordingFinish& settled) { finished = settled; });
        });
        capture.settlingQueue().sync([] {});
        if (const auto* file = std::get_if<std::filesystem::path>(&finished)) {
            std::filesystem::remove(*file);
        } else {
            state.SkipWithError(std::get<BroadcastRecordingCaptureError>(finished).description.c_str());
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(minute.size()));
}

void BM_RecordMp3Minute(benchmark::State& state)
{
    // Bytes without frames: the search for the first frame gives up after its limit, and the
    // rest passes as real audio does.
    static const std::vector<std::uint8_t> minute(kMp3MinuteBytes, 0xA5);
    recordOneMinute(state, minute, "audio/mpeg", "mp3");
}

void BM_RecordOggOpusMinute(benchmark::State& state)
{
    static const std::vector<std::uint8_t> minute = [] {
        auto encoded = test::encodeToneFixture("opus", 60.0);
        if (encoded.empty()) {
            std::cerr << "could not encode the Ogg Opus minute with GStreamer\n";
            std::exit(EXIT_FAILURE);
        }
        return encoded;
    }();
    recordOneMinute(state, minute, "audio/ogg", "opus");
}

BENCHMARK(BM_RecordMp3Minute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RecordOggOpusMinute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
