// The HLS playlist rewrite per MB of playlist, for the two hostile shapes (one-letter URI
// lines under a 235-byte playlist URL, and one #EXT-X-MAP line of URI="a" attributes) and
// an ordinary media playlist for comparison. Prints the time and the peak heap bytes of one
// rewrite per MB (10^6 bytes) of input. Goal: both hostile shapes stop at the output limit,
// so time and memory stay linear in the input and bounded by the limit.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "playback/stream/hls_playlist.h"

namespace {

// Heap bytes in use and the peak since the last reset, counted by the allocation
// functions below.
std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};

void countAllocation(void* pointer) {
  const std::size_t inUse = heapInUse.fetch_add(malloc_usable_size(pointer)) + malloc_usable_size(pointer);
  std::size_t peak = heapPeak.load();
  while (inUse > peak && !heapPeak.compare_exchange_weak(peak, inUse)) {
  }
}

void* allocate(std::size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  countAllocation(pointer);
  return pointer;
}

void release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  heapInUse.fetch_sub(malloc_usable_size(pointer));
  std::free(pointer);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace {

using namespace tovalune;

constexpr double bytesPerMB = 1'000'000.0;

enum class Shape { oneLetterLines, oneTagLine, mediaPlaylist };

std::string playlistOf(Shape shape, std::size_t bytes) {
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n";
  if (shape == Shape::oneTagLine) playlist += "#EXT-X-MAP:";
  for (std::size_t index = 0; playlist.size() < bytes; ++index) {
    switch (shape) {
      case Shape::oneLetterLines:
        playlist += "a\n";
        break;
      case Shape::oneTagLine:
        playlist += "URI=\"a\",";
        break;
      case Shape::mediaPlaylist:
        playlist += "#EXTINF:6.000,\nsegment-" + std::to_string(index) + ".ts\n";
        break;
    }
  }
  return playlist + "\n";
}

// 235 bytes, as a CDN address with a signed query might be.
const net::Url& playlistURL() {
  static const net::Url url = *net::Url::parse("https://cdn.example/live/" + std::string(174, 'k') +
                                               "/index.m3u8?token=0123456789abcdef");
  return url;
}

void rewrite(benchmark::State& state, Shape shape) {
  const std::size_t inputBytes = static_cast<std::size_t>(state.range(0)) * 1'000'000;
  const std::string playlist = playlistOf(shape, inputBytes);
  const stream::ByteView body = stream::asBytes(playlist);
  std::size_t peakBytes = 0;
  std::size_t outputBytes = 0;
  bool refused = false;
  double seconds = 0;
  for (auto _ : state) {
    const std::size_t baseline = heapInUse.load();
    heapPeak.store(baseline);
    const auto start = std::chrono::steady_clock::now();
    const stream::HLSRewrite result = stream::rewriteHLSPlaylist(body, playlistURL(), "/TOKEN");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peakBytes = std::max(peakBytes, heapPeak.load() - baseline);
    const auto* bytes = std::get_if<stream::Bytes>(&result);
    refused = bytes == nullptr;
    outputBytes = bytes ? bytes->size() : 0;
    benchmark::DoNotOptimize(result);
  }
  const double megabytes = static_cast<double>(playlist.size()) / bytesPerMB;
  state.counters["ms_per_MB"] = seconds * 1000.0 / static_cast<double>(state.iterations()) / megabytes;
  state.counters["peak_bytes_per_MB"] = static_cast<double>(peakBytes) / megabytes;
  state.counters["output_MB"] = static_cast<double>(outputBytes) / bytesPerMB;
  state.counters["refused"] = refused ? 1 : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * playlist.size()));
}

BENCHMARK_CAPTURE(rewrite, one_letter_lines, Shape::oneLetterLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rewrite, one_tag_line, Shape::oneTagLine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rewrite, media_playlist, Shape::mediaPlaylist)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
