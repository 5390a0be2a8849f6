#pragma once

// The local HTTP proxy of one playback: listens on 127.0.0.1 (a free port), hands the
// player localURL(), and serves each player request on its own connection thread, which
// fetches the station's stream and reports what passes through the callbacks. Only a few
// connections run at a time, and one that sends no request head soon is closed, so
// clients that connect and idle cost little and never lock the player out. Neither does
// a silent station: a connection ends when its player leaves, and a station's response
// head has a deadline (StreamProxyLimits).
//
//   auto started = StreamProxyServer::start(stationURL, callbacks);
//   if (!started.server) fail(started.error->message());
//   player.open(started.server->localURL());
//   ...
//   started.server->stop();   // any thread, never blocks; the destructor stops too
//
// Connection numbers start at 1 in every server and are never reused by it.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "net/url.h"
#include "playback/stream/bytes.h"
#include "playback/stream/stream_proxy_callbacks.h"
#include "playback/stream/stream_proxy_limits.h"
#include "playback/stream/unique_fd.h"

namespace tovalune::stream {

struct StreamProxyError {
  enum class Kind {
    system,  // a socket call failed; `code` is the errno value
    badURL,  // the station URL makes no local URL
  };
  Kind kind = Kind::system;
  int code = 0;

  std::string message() const;
};

class StreamProxyServer;

struct StreamProxyStart {
  std::unique_ptr<StreamProxyServer> server;  // listening and accepting when set
  std::optional<StreamProxyError> error;      // set when server is null
};

class StreamProxyServer final {
 public:
  // Starts listening and accepting at once; there is no separate start step. A failure
  // leaves nothing behind: no socket stays open and no thread runs.
  static StreamProxyStart start(net::Url upstreamURL, StreamProxyCallbacks callbacks);
  // The same with other limits (tests shorten them).
  static StreamProxyStart startWithLimits(net::Url upstreamURL, StreamProxyCallbacks callbacks,
                                          StreamProxyLimits limits);

  // Stops, then waits for the accept and connection threads, which stop() has woken.
  // Destroyed from inside a callback, it leaves the calling thread to finish alone.
  ~StreamProxyServer();
  StreamProxyServer(const StreamProxyServer&) = delete;
  StreamProxyServer& operator=(const StreamProxyServer&) = delete;

  // What the player opens: http://127.0.0.1:<port>/<token><entry path>[?<station query>].
  const net::Url& localURL() const;
  const net::Url& upstreamURL() const;

  // Ends the server: no further connection is accepted and every open connection is
  // closed by its own thread promptly (blocked connects, handshakes and reads are woken).
  // Never waits; any number of calls from any thread, also from a callback.
  void stop();

 private:
  struct State;
  struct AwaitingHead;  // an accepted socket whose request head is still arriving
  explicit StreamProxyServer(std::shared_ptr<State> state);

  static void acceptLoop(const std::shared_ptr<State>& state);
  // Accepts what the listening socket has queued; false after an error that does not go
  // away by itself (no descriptor left).
  static bool acceptWaiting(const std::shared_ptr<State>& state, std::deque<AwaitingHead>& awaiting);
  // Reads what arrived of a head; true once the socket is dealt with (served or closed).
  static bool settle(const std::shared_ptr<State>& state, AwaitingHead& head);
  static void startConnection(const std::shared_ptr<State>& state, UniqueFd client, Bytes requestHead);

  std::shared_ptr<State> state_;
  std::thread acceptThread_;
};

}  // namespace tovalune::stream
