/*
 * End-to-end tests of StreamProxyServer over loopback. A PlayerClient sends raw HTTP to the proxy.
 * The upstream is either a LoopbackServer serving fixed or endless audio, or a SilentListener that
 * completes TCP connections but never answers. The tests check rejection status lines, each
 * server's own port and token, connection numbering in the callbacks, and that stop(), the head
 * deadline, departing players and destruction from inside a callback each release the player's and
 * the station's sockets.
 */
#include "playback/stream/stream_proxy_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "proxy_test_support.h"
#include "support/loopback_server.h"
#include "support/test_certificates.h"
#include "support/unique_fd.h"
#include "support/wait_until.h"

namespace tovalune::stream {
namespace {

using namespace std::chrono_literals;
using testing::CallbackRecorder;
using testing::PlayerClient;
using testing::requestText;
using testing::splitReply;
using testing::startProxy;

// The local path is "/<token>/<entry>", so this takes the text between the first and the second
// slash.
std::string token(const StreamProxyServer& server) {
  const std::string& path = server.localURL().path();
  return path.substr(1, path.find('/', 1) - 1);
}

std::string rawExchange(const StreamProxyServer& server, const std::string& bytes) {
  PlayerClient client(*server.localURL().port());
  EXPECT_TRUE(client.send(bytes));
  return client.readToEnd();
}

// Input (a queued connection, bytes or the end of the stream) within the deadline.
bool waitForInput(int fd) {
  // Waits up to kClientDeadline. Hangup or error also end the wait, since poll reports them along
  // with POLLIN.
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, static_cast<int>(testing::kClientDeadline.count())) == 1;
}

// A listening socket nobody accepts on: the kernel completes TCP connections into its
// queue, so a client connects, then waits forever for a TLS or HTTP answer. With
// `fillQueue`, one connection fills the queue first and further connects hang.
class SilentListener {
 public:
  // Binding to port 0 lets the kernel pick a free port, which getsockname reads back.
  explicit SilentListener(bool fillQueue = false) {
    fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(fd_.get(), fillQueue ? 0 : 16);
    socklen_t length = sizeof address;
    ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // filler_ is held for the listener's lifetime so the queue stays full.
    if (fillQueue) filler_ = std::make_unique<PlayerClient>(port_);
  }
  int port() const { return port_; }
  // The next queued connection (invalid when none arrives in time); reading it tells
  // whether its client has gone.
  test::UniqueFd acceptOne() const {
    // Returns an invalid fd when nothing is queued within kClientDeadline.
    if (!waitForInput(fd_.get())) return test::UniqueFd();
    return test::UniqueFd(::accept(fd_.get(), nullptr, nullptr));
  }

 private:
  test::UniqueFd fd_;
  int port_ = 0;
  std::unique_ptr<PlayerClient> filler_;
};

// 8-4-4-4-12 upper-case hexadecimal digits, version 4.
bool isUpperCaseUuid(const std::string& text) {
  // Index 14 is the version digit, the first character of the third group.
  if (text.size() != 36 || text[14] != '4') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Without waiting: drains what the peer sent and tells whether it has closed since.
bool peerHasClosedByNow(int fd) {
  char buffer[4096];
  while (true) {
    // EAGAIN means still open, 0 means closed, and any other error (such as a reset) also counts
    // as gone.
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received > 0) continue;
    return received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

bool peerHasClosed(int fd) {
  char buffer[4096];
  while (true) {
    // Discards data until the end of the stream or a reset. It is false only when no input comes
    // within the deadline.
    if (!waitForInput(fd)) return false;
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
    if (received <= 0) return true;  // EOF, or reset
  }
}

TEST(StreamProxyServer, EveryServerHasItsOwnPortAndToken) {
  const auto first = startProxy("http://radio.example:8000/listen.pls?sid=1");
  const auto second = startProxy("http://radio.example:8000/listen.pls?sid=1");
  ASSERT_TRUE(first && second);

  EXPECT_TRUE(isUpperCaseUuid(token(*first))) << token(*first);
  EXPECT_NE(token(*first), token(*second));
  EXPECT_NE(first->localURL().port(), second->localURL().port());
  // The local URL keeps the station's query and turns "listen.pls" into "listen.stream".
  EXPECT_EQ(first->localURL().toString(), "http://127.0.0.1:" + std::to_string(*first->localURL().port()) + "/" +
                                              token(*first) + "/listen.stream?sid=1");
  EXPECT_EQ(first->upstreamURL().toString(), "http://radio.example:8000/listen.pls?sid=1");

  // The first server's local path means nothing to the second.
  EXPECT_EQ(splitReply(rawExchange(*second, requestText("GET", first->localURL().requestTarget()))).statusLine(),
            "HTTP/1.1 404 Not Found");
}

TEST(StreamProxyServer, RejectsWhatItDoesNotServe) {
  const auto server = startProxy("http://radio.example/stream");
  ASSERT_TRUE(server);
  const std::string entry = server->localURL().requestTarget();
  // A malformed request line gives 400. Method names are case-sensitive ("get" gives 405). HEAD
  // passes the method check and fails on the bad escape with 404. An absolute target naming
  // another host gives 404.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"GET\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"get " + entry + " HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {"POST " + entry + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {"OPTIONS * HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {"GET /OTHER-TOKEN/stream HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET http://example.com" + entry + " HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"HEAD /" + token(*server) + "/bad%zzpath HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& [request, statusLine] : cases) {
    EXPECT_EQ(splitReply(rawExchange(*server, request)).statusLine(), statusLine) << request;
  }
  // The whole reply, byte for byte: fixed headers, the 9-byte body and Connection: close.
  EXPECT_EQ(rawExchange(*server, "GET /nope HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
            "Not Found");
}

// A player that stops sending before the blank line still gets its answer attempted.
TEST(StreamProxyServer, AHalfClosedRequestGetsBadRequest) {
  const auto server = startProxy("http://radio.example/stream");
  ASSERT_TRUE(server);
  PlayerClient client(*server->localURL().port());
  // Only the request line, without the blank line; the half-close lets the proxy see the end of
  // the request.
  ASSERT_TRUE(client.send("GET " + server->localURL().requestTarget() + " HTTP/1.1\r\n"));
  client.shutdownSending();
  EXPECT_EQ(splitReply(client.readToEnd()).statusLine(), "HTTP/1.1 400 Bad Request");
}

TEST(StreamProxyServer, AnOverlongRequestHeadIsParsedAsReceived) {
  test::LoopbackServer upstream;
  upstream.route("/stream", test::Response::fixed("audio"));
  const auto server = startProxy(upstream.url("/stream"));
  ASSERT_TRUE(server);
  PlayerClient client(*server->localURL().port());
  // The head never ends in a blank line, yet the station's body still arrives. So the proxy stops
  // reading at some size and parses what came.
  ASSERT_TRUE(client.send("GET " + server->localURL().requestTarget() + " HTTP/1.1\r\nX-Filler: " +
                          std::string(40'000, 'x')));
  EXPECT_EQ(splitReply(client.readToEnd()).body, "audio");
}

TEST(StreamProxyServer, NumbersConnectionsInAcceptOrder) {
  test::LoopbackServer upstream;
  upstream.route("/stream", test::Response::fixed("abc", "audio/mpeg"));
  CallbackRecorder recorder;
  const auto server = startProxy(upstream.url("/stream"), recorder.callbacks());
  ASSERT_TRUE(server);
  // Three fetches one after another, each finished before the next begins.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(testing::fetchThroughProxy(*server, server->localURL().requestTarget()).body, "abc");
  // Waits for the last event rather than assuming every callback has run once the replies were
  // read.
  ASSERT_TRUE(recorder.waitForEvent("complete 3 true"));
  // Numbers start at 1 in accept order, and each connection's audio reads collapse into one event.
  EXPECT_EQ(recorder.events(), (std::vector<std::string>{"contentType audio/mpeg continuous 1", "audio 1", "complete 1 true",
                                                         "contentType audio/mpeg continuous 2", "audio 2", "complete 2 true",
                                                         "contentType audio/mpeg continuous 3", "audio 3", "complete 3 true"}));
}

TEST(StreamProxyServer, StopEndsBlockedConnectsHandshakesAndHeadReads) {
  struct Case {
    std::string name;
    bool fillQueue;
    std::string scheme;
  };
  // connect: the full queue makes the proxy's connect hang. handshake: https to a peer that never
  // answers the ClientHello. head read: the request is sent but no reply ever comes.
  for (const Case& c : {Case{"connect", true, "http"}, Case{"handshake", false, "https"},
                        Case{"head read", false, "http"}}) {
    SCOPED_TRACE(c.name);
    SilentListener upstream(c.fillQueue);
    CallbackRecorder recorder;
    auto server = startProxy(c.scheme + "://127.0.0.1:" + std::to_string(upstream.port()) + "/live", recorder.callbacks());
    ASSERT_TRUE(server);
    PlayerClient player(*server->localURL().port());
    ASSERT_TRUE(player.send(requestText("GET", server->localURL().requestTarget())));
    test::UniqueFd proxied;
    if (!c.fillQueue) {
      // Connected, and the ClientHello or the request head sent: the proxy now waits.
      proxied = upstream.acceptOne();
      ASSERT_TRUE(proxied.isValid());
      ASSERT_TRUE(waitForInput(proxied.get()));
    }
    // No close within 200 ms shows the proxy is still blocked.
    EXPECT_FALSE(player.waitForClose(200ms));  // still waiting upstream

    server->stop();
    // Calling stop() a second time must not change the outcome checked below.
    server->stop();
    EXPECT_TRUE(player.waitForClose());
    // Stopping sends the player no error reply, only a close.
    EXPECT_EQ(player.received(), "");
    if (proxied.isValid()) {
      EXPECT_TRUE(peerHasClosed(proxied.get()));
    }
    server.reset();  // joins every thread the stop woke
    // No callbacks, since no station reply head ever arrived.
    EXPECT_TRUE(recorder.events().empty());
  }
}

// Players that give up on a silent station free what the proxy held for them: the proxy
// lets go of the station, and a new player is served although every slot was taken.
TEST(StreamProxyServer, PlayersThatLeaveEndTheWaitForASilentStation) {
  // The number of players held at once, as many as the test takes every slot to be.
  constexpr int connectionsServedAtOnce = 16;
  for (const std::string scheme : {"http", "https"}) {  // waiting for the head, for the handshake
    SCOPED_TRACE(scheme);
    SilentListener upstream;
    // A deadline far away: only the players' leaving may end the waits.
    const auto server = startProxy(scheme + "://127.0.0.1:" + std::to_string(upstream.port()) + "/live", {},
                                   StreamProxyLimits{.upstreamResponseHead = std::chrono::hours(1)});
    ASSERT_TRUE(server);
    std::vector<std::unique_ptr<PlayerClient>> players;
    std::vector<test::UniqueFd> proxied;
    for (int i = 0; i < connectionsServedAtOnce; ++i) {
      players.push_back(std::make_unique<PlayerClient>(*server->localURL().port()));
      ASSERT_TRUE(players.back()->send(requestText("GET", server->localURL().requestTarget())));
      proxied.push_back(upstream.acceptOne());
      ASSERT_TRUE(proxied.back().isValid());
      ASSERT_TRUE(waitForInput(proxied.back().get()));  // the request head or the ClientHello
    }

    players.clear();
    // Polled, because the proxy notices the players leaving on its own threads.
    EXPECT_TRUE(test::waitUntil([&] {
      return std::all_of(proxied.begin(), proxied.end(),
                         [](const test::UniqueFd& fd) { return peerHasClosedByNow(fd.get()); });
    }));
    // A fresh connection getting 404 shows a slot was freed; it is retried until then.
    EXPECT_TRUE(test::waitUntil([&] {
      PlayerClient next(*server->localURL().port());
      return next.send("GET /nope HTTP/1.1\r\n\r\n") &&
             splitReply(next.readToEnd()).statusLine() == "HTTP/1.1 404 Not Found";
    }));
  }
}

TEST(StreamProxyServer, AStationSilentPastTheHeadDeadlineIsABadGateway) {
  struct Case {
    std::string name;
    bool fillQueue;
    std::string scheme;
    std::string statusLine;
  };
  // Each blocked step gives its own 502 reason phrase.
  for (const Case& c : {Case{"connect", true, "http", "HTTP/1.1 502 Could not connect upstream"},
                        Case{"handshake", false, "https", "HTTP/1.1 502 Could not open upstream stream"},
                        Case{"head read", false, "http", "HTTP/1.1 502 Bad upstream URL"}}) {
    SCOPED_TRACE(c.name);
    SilentListener upstream(c.fillQueue);
    const auto server = startProxy(c.scheme + "://127.0.0.1:" + std::to_string(upstream.port()) + "/live", {},
                                   StreamProxyLimits{.upstreamResponseHead = testing::kHeadDeadline});
    ASSERT_TRUE(server);
    PlayerClient player(*server->localURL().port());
    ASSERT_TRUE(player.send(requestText("GET", server->localURL().requestTarget())));
    test::UniqueFd proxied;
    // In the connect case the connection never leaves the kernel's queue, so nothing is accepted.
    if (!c.fillQueue) proxied = upstream.acceptOne();

    EXPECT_EQ(splitReply(player.readToEnd()).statusLine(), c.statusLine);
    if (!c.fillQueue) {
      ASSERT_TRUE(proxied.isValid());
      // After the deadline, the proxy also closes its station connection.
      EXPECT_TRUE(peerHasClosed(proxied.get()));
    }
  }
}

TEST(StreamProxyServer, StopEndsPlaybackAndRefusesNewPlayers) {
  test::LoopbackServer upstream;
  upstream.route("/live", test::Response::endlessAudio("0123456789"));
  CallbackRecorder recorder;
  const auto server = startProxy(upstream.url("/live"), recorder.callbacks());
  ASSERT_TRUE(server);
  PlayerClient player(*server->localURL().port());
  ASSERT_TRUE(player.send(requestText("GET", server->localURL().requestTarget())));
  // 100,000 bytes show the stream is flowing before stop() is called.
  ASSERT_TRUE(recorder.waitForAudio(1, 100'000));

  server->stop();
  EXPECT_TRUE(player.waitForClose());
  // "false": the resource ended by stop(), not at the end of the stream.
  EXPECT_TRUE(recorder.waitForEvent("complete 1 false"));
  EXPECT_TRUE(upstream.waitForOpenConnections(0));

  // After stop() the connect may fail outright; if it succeeds, the proxy must close without
  // sending anything.
  PlayerClient late(*server->localURL().port());
  if (late.isConnected()) {
    late.send(requestText("GET", server->localURL().requestTarget()));
    EXPECT_TRUE(late.waitForClose());
    EXPECT_EQ(late.received(), "");
  }
}

TEST(StreamProxyServer, CanBeDestroyedFromItsOwnCallback) {
  test::LoopbackServer upstream;
  upstream.route("/live", test::Response::endlessAudio("0123456789"));
  std::unique_ptr<StreamProxyServer> server;
  std::mutex mutex;
  std::atomic<bool> destroyed{false};
  StreamProxyCallbacks callbacks;
  // The server is moved out under the mutex, so only the first audio call destroys it and later
  // calls find null. The destruction runs on the proxy's own callback thread.
  callbacks.onAudio = [&](ByteView, std::int64_t) {
    std::unique_ptr<StreamProxyServer> last;
    {
      std::lock_guard lock(mutex);
      last = std::move(server);
    }
    if (last) {
      last.reset();
      destroyed = true;
    }
  };
  net::Url localURL = *net::Url::parse("http://unset");
  {
    // Holding the lock during the start keeps a callback from taking `server` before the
    // assignment is done. localURL is copied out because the server may be gone at any moment
    // afterwards.
    std::lock_guard lock(mutex);
    server = startProxy(upstream.url("/live"), callbacks);
    ASSERT_TRUE(server);
    localURL = server->localURL();
  }
  PlayerClient player(*localURL.port());
  ASSERT_TRUE(player.send(requestText("GET", localURL.requestTarget())));
  EXPECT_TRUE(test::waitUntil([&] { return destroyed.load(); }));
  // Destroying the server closes the player's connection, and the check after it shows the
  // station's connection is closed too.
  EXPECT_TRUE(player.waitForClose());
  EXPECT_TRUE(upstream.waitForOpenConnections(0));
}

}  // namespace
}  // namespace tovalune::stream
