#pragma once

// A scriptable HTTP/1.1 server on the loopback interface for tests (plain or TLS). Targets are
// routed to scripted responses (see loopback_response.h) or handlers; unknown targets get 404.
// Every request is captured. Each connection gets its own thread and keeps reading requests until
// a response closes it, the client closes it or the server stops; Range headers are ignored unless
// a handler looks at them. stop() (also run by the destructor) wakes every wait and joins all
// threads, also while clients are connected or bodies are endless.
//
//   LoopbackServer server;
//   server.route("/stream", Response::icy(IcyStreamOptions::withTitles(audio, 1000, {"A - B"})));
//   fetch(server.url("/stream"));
//   ASSERT_TRUE(server.waitForRequests(1));
//   EXPECT_EQ(server.requests()[0].header("Icy-MetaData"), "1");

#include "support/captured_request.h"
#include "support/icy_stream.h"
#include "support/loopback_response.h"
#include "support/test_certificates.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tovalune::test {

// Builds the response for a request; runs on the connection's thread (never call stop() from it).
// An exception becomes a 500 response and a closed connection.
using RequestHandler = std::function<Response(const CapturedRequest&)>;

struct LoopbackServerOptions {
    std::optional<TlsIdentity> tls; // serve HTTPS with this certificate
    bool alsoIPv6 = false;          // also listen on [::1] with the same port
};

class LoopbackServer {
public:
    // Generous default for the wait helpers: they return as soon as the condition holds.
    static constexpr std::chrono::milliseconds kDefaultWait{30'000};

    // Binds 127.0.0.1 (and [::1]) on an ephemeral port and starts accepting at once.
    // Throws std::runtime_error when it cannot listen or load the TLS identity.
    explicit LoopbackServer(LoopbackServerOptions options = {});
    ~LoopbackServer(); // stop()
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    bool isTls() const;
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
    std::string baseUrl() const;
    // baseUrl() + target, e.g. url("/a?b=1").
    std::string url(std::string_view target) const;
    // The same with another host, e.g. url("/a", "localhost") or url("/a", "[::1]").
    std::string url(std::string_view target, std::string_view host) const;

    // Routes, replaceable at any time. A key with '?' matches the whole request target exactly;
    // a key without matches the target's path (the part before '?'), any query. Exact-target keys
    // win over path keys.
    void route(std::string key, Response response);
    void route(std::string key, RequestHandler handler);
    // Responses in turn for successive requests to the key; the last one repeats.
    void routeSequence(std::string key, std::vector<Response> responses);
    void removeRoute(const std::string& key);
    // What unmatched targets get (default: Response::notFound()).
    void setFallback(RequestHandler handler);

    // Captured requests in arrival order (also 404s and the fallback's).
    std::vector<CapturedRequest> requests() const;
    std::size_t requestCount() const;
    std::vector<CapturedRequest> requestsForPath(std::string_view path) const;
    // True as soon as at least `count` requests arrived; false after `timeout`.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;

    std::size_t acceptedConnections() const;
    std::size_t openConnections() const;
    // True as soon as exactly `count` connections are open (e.g. 0 once a client let go).
    bool waitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;
    // TLS handshakes that failed (e.g. the client rejected the certificate).
    std::size_t failedHandshakes() const;

    // Closes the listening sockets, wakes every connection (generators see write/sleepFor fail)
    // and joins all threads. Idempotent; captured requests stay readable.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

} // namespace tovalune::test
