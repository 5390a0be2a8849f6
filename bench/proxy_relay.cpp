// The proxy's relay cost: the same loopback stream read directly and through the proxy
// (with no-op listeners, so the tap runs), in raw, ICY, chunked and TLS modes. Prints the
// throughput of both in MB/s (10^6 bytes per second of upstream body), their ratio, the
// process CPU time per MB of both (server, client and, when proxied, the proxy) and the
// time to the first response byte of both. Loopback speeds are thousands of times what a
// station needs, so the throughput ratio is no goal; what counts is the proxy's CPU per MB
// (proxied minus direct), and a first byte within 2 ms of direct.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "playback/stream/stream_proxy_server.h"
#include "playback/stream/tls_client.h"
#include "playback/stream/upstream_stream.h"
#include "support/icy_stream.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace {

using namespace tovalune;
using Clock = std::chrono::steady_clock;

// Upstream body per transfer: long enough that connection set-up does not dominate.
constexpr std::size_t bodyBytes = 32 * 1000 * 1000;
constexpr std::size_t clientReadBytes = 64 * 1024;
constexpr std::size_t icyMetaInterval = 16'000;
constexpr std::size_t chunkBytes = 16 * 1024;
constexpr std::size_t serverWriteBytes = 64 * 1024;

enum class Mode { raw, icy, chunked, tls };

struct Transfer {
  double seconds = 0;
  double firstByteSeconds = 0;
  std::size_t received = 0;
};

// Reads one whole response from host:port; the request asks the server to close after it.
Transfer fetch(int port, bool useTLS, const std::string& target) {
  Transfer transfer;
  const auto wake = stream::WakeEvent::create();
  const auto start = Clock::now();
  auto opened = stream::UpstreamStream::open("127.0.0.1", port, useTLS, stream::WaitLimits{*wake});
  if (!opened.stream) return transfer;
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nIcy-MetaData: 1\r\nConnection: close\r\n\r\n";
  if (!opened.stream->writeAll(stream::asBytes(request))) return transfer;
  std::vector<std::uint8_t> buffer(clientReadBytes);
  while (true) {
    const long received = opened.stream->read(buffer.data(), buffer.size());
    if (received <= 0) break;
    if (transfer.received == 0) transfer.firstByteSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    transfer.received += static_cast<std::size_t>(received);
  }
  transfer.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return transfer;
}

const test::TestPki& pki() {
  static const test::TempDir directory("tovalune-bench-proxy");
  static const test::TestPki generated = [] {
    test::TestPki created = test::TestPki::generate(directory.path());
    stream::TlsTrust::addTestAuthority(created.caCertificate);
    return created;
  }();
  return generated;
}

// The upstream body, made once and written in pieces, so the server costs the same per
// transfer for every mode.
const std::string& body() {
  static const std::string bytes = [] {
    std::string made(bodyBytes, '\0');
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = static_cast<char>(i * 31 % 251);
    return made;
  }();
  return bytes;
}

bool writeBody(test::Writer& writer) {
  const std::string_view all = body();
  for (std::size_t offset = 0; offset < all.size(); offset += serverWriteBytes) {
    if (!writer.write(all.substr(offset, serverWriteBytes))) return false;
  }
  return true;
}

std::unique_ptr<test::LoopbackServer> makeUpstream(Mode mode) {
  test::LoopbackServerOptions options;
  if (mode == Mode::tls) options.tls = pki().server;
  auto upstream = std::make_unique<test::LoopbackServer>(options);
  switch (mode) {
    case Mode::raw:
    case Mode::tls:
      upstream->route("/stream", test::Response::stream(writeBody));
      break;
    case Mode::icy: {
      test::IcyStreamOptions icy = test::IcyStreamOptions::withTitles(body(), icyMetaInterval, {"Bench - Title"});
      icy.loop = false;
      upstream->route("/stream", test::Response::icy(std::move(icy)));
      break;
    }
    case Mode::chunked:
      upstream->route("/stream", test::Response::stream(writeBody).withChunkedFraming({chunkBytes}));
      break;
  }
  return upstream;
}

stream::StreamProxyCallbacks noOpListeners() {
  stream::StreamProxyCallbacks callbacks;
  callbacks.onMetadata = [](const std::optional<std::string>&) {};
  callbacks.onStreamName = [](const std::string&) {};
  callbacks.onAudio = [](stream::ByteView audio, std::int64_t) { benchmark::DoNotOptimize(audio.data()); };
  callbacks.onContentType = [](const std::optional<std::string>&, stream::StreamCaptureResourceKind, std::int64_t) {};
  callbacks.onResourceComplete = [](std::int64_t, bool) {};
  return callbacks;
}

void relay(benchmark::State& state, Mode mode) {
  const auto upstream = makeUpstream(mode);
  const bool useTLS = mode == Mode::tls;
  auto started = stream::StreamProxyServer::start(
      *net::Url::parse((useTLS ? "https" : "http") + upstream->baseUrl().substr(upstream->baseUrl().find(':')) + "/stream"),
      noOpListeners());
  if (!started.server) {
    state.SkipWithError("the proxy did not start");
    return;
  }
  const auto& local = started.server->localURL();

  const auto processCpuSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
  };
  Transfer direct;
  Transfer proxied;
  double directCpu = 0;
  double proxiedCpu = 0;
  for (auto _ : state) {
    const double beforeDirect = processCpuSeconds();
    const Transfer oneDirect = fetch(upstream->port(), useTLS, "/stream");
    const double beforeProxied = processCpuSeconds();
    const Transfer oneProxied = fetch(*local.port(), false, local.requestTarget());
    directCpu += beforeProxied - beforeDirect;
    proxiedCpu += processCpuSeconds() - beforeProxied;
    if (oneDirect.received == 0 || oneProxied.received == 0) {
      state.SkipWithError("a transfer failed");
      return;
    }
    direct.seconds += oneDirect.seconds;
    direct.firstByteSeconds += oneDirect.firstByteSeconds;
    proxied.seconds += oneProxied.seconds;
    proxied.firstByteSeconds += oneProxied.firstByteSeconds;
  }
  const double transfers = static_cast<double>(state.iterations());
  const double directMBps = transfers * bodyBytes / direct.seconds / 1e6;
  const double proxiedMBps = transfers * bodyBytes / proxied.seconds / 1e6;
  state.counters["direct_MB/s"] = directMBps;
  state.counters["proxied_MB/s"] = proxiedMBps;
  state.counters["ratio"] = proxiedMBps / directMBps;
  const double megabytes = transfers * bodyBytes / 1e6;
  state.counters["direct_cpu_ms/MB"] = directCpu / megabytes * 1e3;
  state.counters["proxied_cpu_ms/MB"] = proxiedCpu / megabytes * 1e3;
  state.counters["direct_ttfb_ms"] = direct.firstByteSeconds / transfers * 1e3;
  state.counters["proxied_ttfb_ms"] = proxied.firstByteSeconds / transfers * 1e3;
  started.server->stop();
}

BENCHMARK_CAPTURE(relay, raw, Mode::raw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(relay, icy, Mode::icy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(relay, chunked, Mode::chunked)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(relay, tls, Mode::tls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
