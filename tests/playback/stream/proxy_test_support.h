#pragma once

// Helpers for the proxy's loopback tests: a minimal player-side HTTP client and a
// recorder of the proxy's callbacks.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/stream/stream_proxy_server.h"

namespace tovalune::stream::testing {

// The response-head deadline of tests that reach it: short enough to keep them quick, long
// enough that a busy machine under the sanitizers gets to the step the deadline is meant to cut.
inline constexpr std::chrono::milliseconds kHeadDeadline{3'000};

inline constexpr std::chrono::milliseconds kClientDeadline{30'000};

// One player connection to the proxy.
class PlayerClient {
 public:
  explicit PlayerClient(int port);
  ~PlayerClient();
  PlayerClient(const PlayerClient&) = delete;
  PlayerClient& operator=(const PlayerClient&) = delete;

  bool isConnected() const { return fd_ >= 0; }
  bool send(std::string_view bytes);
  // Ends the request side (the proxy's next read sees the end of the stream).
  void shutdownSending();
  // Everything until the proxy closes the connection (or the deadline passes).
  std::string readToEnd(std::chrono::milliseconds deadline = kClientDeadline);
  // Reads until at least `size` bytes arrived in total, the peer closed, or the deadline.
  const std::string& readAtLeast(std::size_t size, std::chrono::milliseconds deadline = kClientDeadline);
  // True when the proxy closed the connection before the deadline (data before it is kept).
  bool waitForClose(std::chrono::milliseconds deadline = kClientDeadline);
  const std::string& received() const { return received_; }
  void close();

 private:
  // One read; false when the peer closed, an error happened or the deadline passed.
  bool readSome(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string received_;
  bool peerClosed_ = false;
};

struct HttpReply {
  std::string head;  // status line through the blank line
  std::string body;
  std::string statusLine() const { return head.substr(0, head.find("\r\n")); }
  bool hasHeader(std::string_view name) const;
};
HttpReply splitReply(const std::string& raw);

// "GET <target> HTTP/1.1" with a Host header and the given extra header lines.
std::string requestText(std::string_view method, std::string_view target, std::string_view extraHeaders = {});
// The local URL's path and query: what a player puts in its request line.
std::string localTarget(const net::Url& localURL);
// GET for `target` on a fresh connection; the whole reply.
HttpReply fetchThroughProxy(const StreamProxyServer& server, std::string_view target, std::string_view extraHeaders = {});

// Records the callbacks in order. Consecutive audio calls of one connection form one
// "audio <id>" event; the bytes are kept per connection.
class CallbackRecorder {
 public:
  StreamProxyCallbacks callbacks();

  std::vector<std::string> events() const;
  std::string audio(std::int64_t connectionID) const;
  std::vector<std::optional<std::string>> titles() const;
  bool waitForEvent(const std::string& event, std::chrono::milliseconds deadline = kClientDeadline) const;
  bool waitForAudio(std::int64_t connectionID, std::size_t bytes, std::chrono::milliseconds deadline = kClientDeadline) const;

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::map<std::int64_t, std::string> audio;
    std::vector<std::optional<std::string>> titles;
    void add(std::string event);
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

std::string kindName(StreamCaptureResourceKind kind);

// A started proxy; fails the calling test when it cannot start.
std::unique_ptr<StreamProxyServer> startProxy(const std::string& upstreamURL, StreamProxyCallbacks callbacks = {},
                                              StreamProxyLimits limits = {});

}  // namespace tovalune::stream::testing
