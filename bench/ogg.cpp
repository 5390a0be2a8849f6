// Ogg page parsing and broadcast remuxing throughput on a 10-minute Ogg Opus stream made by
// GStreamer. Prints MB/s (10^6 bytes per second) for both.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "playback/ogg/ogg_broadcast_remuxer.h"
#include "playback/ogg/ogg_page_parser.h"

namespace {

using namespace tovalune;

// 30,000 buffers of 20 ms at 48 kHz: ten minutes.
constexpr int streamBuffers = 30'000;
// The size of one socket read in the proxy's tap.
constexpr std::size_t readSize = 16 * 1024;

// A private directory, removed with its contents when done.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovalune-bench-ogg-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const OggBytes& tenMinuteOpusStream() {
    static const OggBytes stream = [] {
        const ScratchDirectory directory;
        const auto file = directory.path() / "stream.opus";
        const std::string command = "gst-launch-1.0 -q audiotestsrc wave=pink-noise num-buffers=" +
                                    std::to_string(streamBuffers) +
                                    " samplesperbuffer=960 ! audio/x-raw,rate=48000,channels=2 ! opusenc ! oggmux"
                                    " ! filesink location='" + file.string() + "'";
        if (directory.path().empty() || std::system(command.c_str()) != 0) {
            std::cerr << "could not generate the Opus stream with gst-launch-1.0\n";
            std::exit(EXIT_FAILURE);
        }
        std::ifstream input(file, std::ios::binary);
        return OggBytes(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    }();
    return stream;
}

void reportThroughput(benchmark::State& state, std::size_t bytesPerIteration) {
    const double bytes = static_cast<double>(bytesPerIteration) * static_cast<double>(state.iterations());
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void parse(benchmark::State& state) {
    const std::span<const std::uint8_t> stream(tenMinuteOpusStream());
    for (auto _ : state) {
        OggPageParser parser;
        std::size_t pages = 0;
        for (std::size_t offset = 0; offset < stream.size(); offset += readSize) {
            pages += parser.append(stream.subspan(offset, std::min(readSize, stream.size() - offset))).pages.size();
        }
        benchmark::DoNotOptimize(pages);
    }
    reportThroughput(state, stream.size());
}
BENCHMARK(parse)->Name("ogg_parse")->Unit(benchmark::kMillisecond);

void remux(benchmark::State& state) {
    const std::span<const std::uint8_t> stream(tenMinuteOpusStream());
    for (auto _ : state) {
        OggBroadcastRemuxer remuxer;
        std::size_t written = 0;
        for (std::size_t offset = 0; offset < stream.size(); offset += readSize) {
            const auto piece = stream.subspan(offset, std::min(readSize, stream.size() - offset));
            const OggRemuxUpdate update = remuxer.process(piece);
            written += update.output.size();
            if (update.detectedCodec && !remuxer.recording()) {
                written += remuxer.startRecording(*update.detectedCodec).bytes().size();
            }
        }
        written += remuxer.stopRecording().bytes().size();
        benchmark::DoNotOptimize(written);
    }
    reportThroughput(state, stream.size());
}
BENCHMARK(remux)->Name("ogg_remux")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
