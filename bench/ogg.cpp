// Ogg page parsing and broadcast remuxing throughput on a 10-minute Ogg Opus stream made by
// GStreamer, and the repair of a cut recording of 50 MiB: a good one, and one whose bytes
// after a break are false page starts. Prints MB/s (10^6 bytes per second) for each.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <variant>

#include "playback/ogg/cut_ogg_file.h"
#include "playback/ogg/ogg_broadcast_remuxer.h"
#include "playback/ogg/ogg_page_parser.h"
#include "support/ogg_false_page_starts.h"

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

// The size of either recording to repair.
constexpr std::size_t recordingSize = 50 * 1024 * 1024;

const std::filesystem::path& recordingFolder() {
    static const ScratchDirectory directory;
    return directory.path();
}

std::filesystem::path writeRecording(const std::string& name, std::span<const std::uint8_t> bytes) {
    const auto file = recordingFolder() / name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// Whole ten-minute streams chained up to 50 MiB: read to the end and left as it is.
const std::filesystem::path& chainedRecording() {
    static const std::filesystem::path file = [] {
        OggBytes bytes;
        while (bytes.size() < recordingSize) {
            bytes.insert(bytes.end(), tenMinuteOpusStream().begin(), tenMinuteOpusStream().end());
        }
        return writeRecording("chained.opus", bytes);
    }();
    return file;
}

// The stream's first pages, a damaged page, 50 MiB of false page starts of the stream and then
// the page after the damaged one: every byte after the break is searched for a later page of
// the stream, which shows damage inside, and the file is left as it is.
const std::filesystem::path& falseStartsRecording() {
    static const std::filesystem::path file = [] {
        const std::vector<OggPage> pages = OggPageParser().append(tenMinuteOpusStream()).pages;
        constexpr std::size_t damagedPage = 4;
        OggBytes bytes;
        for (std::size_t index = 0; index < damagedPage; ++index) {
            bytes.insert(bytes.end(), pages[index].data().begin(), pages[index].data().end());
        }
        const OggBytes& damaged = pages[damagedPage].data();
        bytes.insert(bytes.end(), damaged.begin(), damaged.end());
        bytes[bytes.size() - damaged.size() / 2] ^= 0xFF;
        const OggBytes falseStarts =
            test::oggFalsePageStarts(recordingSize, pages[0].serial(), pages[damagedPage].sequence() + 1);
        bytes.insert(bytes.end(), falseStarts.begin(), falseStarts.end());
        const OggBytes& later = pages[damagedPage + 1].data();
        bytes.insert(bytes.end(), later.begin(), later.end());
        return writeRecording("false-starts.opus", bytes);
    }();
    return file;
}

void endRecording(benchmark::State& state, const std::filesystem::path& file, CutOggFileEnding::Outcome expected) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    for (auto _ : state) {
        const std::variant<CutOggFileEnding, int> ending = endCutOggFile(fd);
        if (!std::holds_alternative<CutOggFileEnding>(ending) ||
            std::get<CutOggFileEnding>(ending).outcome != expected) {
            state.SkipWithError("the recording did not end as expected");
            break;
        }
    }
    ::close(fd);
    reportThroughput(state, std::filesystem::file_size(file));
}

void endChainedRecording(benchmark::State& state) {
    endRecording(state, chainedRecording(), CutOggFileEnding::Outcome::unchanged);
}
BENCHMARK(endChainedRecording)->Name("ogg_end_cut_recording")->Unit(benchmark::kMillisecond);

void endFalseStartsRecording(benchmark::State& state) {
    endRecording(state, falseStartsRecording(), CutOggFileEnding::Outcome::damagedInside);
}
BENCHMARK(endFalseStartsRecording)->Name("ogg_end_cut_recording_false_starts")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
