// What a title change costs in Now Playing artwork, on the thread that makes it: drawing
// the 512-point placeholder at a display scale and writing it as the PNG file the desktop
// reads. Each at scale 1 (most desktops) and 2; the file also with Qt's own PNG writer at
// zlib level 1, for comparison with the unfiltered writer the program uses.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/mpris/artwork_file_store.h"
#include "recognition/artwork/placeholder_artwork.h"
#include "recognition/artwork/placeholder_artwork_cache.h"
#include "benchmark_run.h"

namespace {

using namespace tovalune;

constexpr double kSize = 512;

QImage placeholder(double scale, std::int64_t seed)
{
    // A cache of its own that keeps nothing: every title is drawn anew.
    recognition::RipplesArtworkCache cache(recognition::RipplesArtworkCache::Limits{.count = 0, .totalCost = 0});
    return *recognition::RipplesArtwork::image("Song " + std::to_string(seed), recognition::ColorScheme::light,
                                               kSize, scale, cache);
}

void drawPlaceholder(benchmark::State& state)
{
    const double scale = double(state.range(0));
    std::int64_t seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(placeholder(scale, ++seed));
}

void writeArtworkFile(benchmark::State& state)
{
    const QImage image = placeholder(double(state.range(0)), 1);
    const auto parent = std::filesystem::temp_directory_path();
    platform::ArtworkFileStore store(parent);
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const auto file = store.write(image);
        if (!file)
            return state.SkipWithError("not written");
        bytes = std::filesystem::file_size(*file);
        store.remove(*file);
    }
    state.counters["file_bytes"] = double(bytes);
}

void qtPngAtLevelOne(benchmark::State& state)
{
    const QImage image = placeholder(double(state.range(0)), 1);
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Qt maps quality 85 to zlib level 1.
        image.save(&buffer, "PNG", 85);
        bytes = png.size();
    }
    state.counters["file_bytes"] = double(bytes);
}

} // namespace

BENCHMARK(drawPlaceholder)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(writeArtworkFile)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(qtPngAtLevelOne)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char name[] = "bench_now_playing_artwork";
    char* qtArgv[] = {name, nullptr};
    const QGuiApplication application(qtArgc, qtArgv);
    return tovalune::bench::runBenchmarks(argc, argv);
}
