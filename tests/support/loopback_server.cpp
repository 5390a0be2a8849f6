#include "support/loopback_server.h"

#include "support/loopback_transport.h"
#include "support/unique_fd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <list>
#include <stdexcept>
#include <utility>

namespace tovalune::test {

namespace {

// A request head larger than this is a client bug; answered with 431 so memory stays bounded.
constexpr std::size_t kMaxRequestHeadBytes = 64 * 1024;
// Request bodies (JSON posts to fake web APIs) are small; anything larger gets 413.
constexpr std::size_t kMaxRequestBodyBytes = 16 * 1024 * 1024;
// The size of the stack buffer each read fills; a head or body may take many reads.
constexpr std::size_t kReadBytes = 16 * 1024;
// Time-outs only end connections that tests forgot; generous so sanitizer builds never reach them.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
// Applies to each single writeAll call, so a long paced body is not cut short by it.
constexpr auto kWriteTimeout = std::chrono::seconds(60);
constexpr auto kHandshakeTimeout = std::chrono::seconds(30);
// How long a closing connection keeps reading what the client still sends, so that the close
// does not turn into a reset that could destroy response bytes the client has not read.
constexpr auto kLingerTimeout = std::chrono::seconds(5);
// Attempts to find a port that is free on both 127.0.0.1 and [::1].
constexpr int kBindAttempts = 20;

// Turns a relative wait into the absolute deadline the transport calls take.
Deadline after(SteadyClock::duration duration)
{
    return SteadyClock::now() + duration;
}

// Looks for the token in every Connection header, split at commas, trimmed of spaces and tabs, and
// compared without case. "Keep-Alive , Upgrade" holds both keep-alive and upgrade.
bool hasConnectionToken(const CapturedRequest& request, std::string_view token)
{
    for (const std::string& value : request.headerValues("Connection")) {
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string_view item = rest.substr(0, comma);
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) {
                item.remove_prefix(1);
            }
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
                item.remove_suffix(1);
            }
            if (equalsIgnoringCase(item, token)) {
                return true;
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return false;
}

// HTTP/1.1 keeps the connection unless close is asked for; HTTP/1.0 closes it unless keep-alive is
// asked for.
bool requestWantsClose(const CapturedRequest& request)
{
    if (hasConnectionToken(request, "close")) {
        return true;
    }
    return request.version == "HTTP/1.0" && !hasConnectionToken(request, "keep-alive");
}

// The head is exactly the status line and the header lines, each ended by CR LF, then an empty
// line. Nothing else is added.
std::string headText(const Response& response)
{
    std::string head = response.statusLine + "\r\n";
    for (const Header& header : response.headers) {
        head += header.name + ": " + header.value + "\r\n";
    }
    head += "\r\n";
    return head;
}

// The size goes out in lowercase hex: 300 bytes give "12c", CR LF, the data, then CR LF. The
// 32-byte buffer holds any size_t in hex.
std::string chunkOf(std::string_view data)
{
    char size[32];
    const auto result = std::to_chars(size, size + sizeof size, data.size(), 16);
    std::string chunk(size, result.ptr);
    chunk += "\r\n";
    chunk.append(data);
    chunk += "\r\n";
    return chunk;
}

// A listening socket on the loopback address of `family`, or an invalid one with `error` set.
UniqueFd listenOn(int family, int port, int& error)
{
    // Non-blocking from the start: every wait goes through poll in the accept loop or through the
    // transport's deadlines.
    UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket) {
        error = errno;
        return socket;
    }
    int result = 0;
    if (family == AF_INET) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        const int only = 1;
        ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<std::uint16_t>(port));
        address.sin6_addr = in6addr_loopback;
        result = ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    // A failed listen also reports through error, and the socket is closed by returning an empty
    // UniqueFd.
    if (result != 0 || ::listen(socket.get(), SOMAXCONN) != 0) {
        error = errno;
        return UniqueFd();
    }
    return socket;
}

// Read as an IPv4 address and used only on the IPv4 listener, which was bound to port 0 so that
// the kernel picks the port.
int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error(std::string("getsockname: ") + std::strerror(errno));
    }
    return ntohs(address.sin_port);
}

SslCtxPtr makeServerContext(const TlsIdentity& identity)
{
    SslCtxPtr context(SSL_CTX_new(TLS_server_method()));
    requireOpenSsl(context != nullptr, "SSL_CTX_new");
    // Clients offering only protocols below TLS 1.2 fail the handshake and show up in
    // failedHandshakes.
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // A client that closes without close_notify is a normal end of a radio connection.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    // No session tickets: unread ticket bytes would make a quick client close reset the connection.
    SSL_CTX_set_num_tickets(context.get(), 0);
    requireOpenSsl(SSL_CTX_use_certificate_chain_file(context.get(), identity.certificate.c_str()) == 1,
                   "load certificate " + identity.certificate.string());
    requireOpenSsl(SSL_CTX_use_PrivateKey_file(context.get(), identity.privateKey.c_str(), SSL_FILETYPE_PEM) == 1,
                   "load private key " + identity.privateKey.string());
    // Fails at construction when the key does not belong to the certificate, rather than at the
    // first handshake.
    requireOpenSsl(SSL_CTX_check_private_key(context.get()) == 1, "certificate and key differ");
    return context;
}

// Writes one response body for a connection thread: chunk framing, pacing and the scripted reset.
class ConnectionWriter final : public Writer {
public:
    // Holds references only: it lives for one sendResponse call, inside which the transport,
    // request and response all outlive it.
    ConnectionWriter(Transport& transport, const StopSignal& stop, const CapturedRequest& request,
                     const Response& response)
        : transport_(transport), stop_(stop), request_(request), response_(response)
    {
    }

    bool write(std::string_view bytes) override
    {
        if (response_.framing == BodyFraming::plain) {
            return writeWire(bytes);
        }
        // Without sizes, each write becomes one chunk. An empty write is skipped because an empty
        // chunk would read as the end of the body.
        if (response_.chunkSizes.empty()) {
            return bytes.empty() || writeWire(chunkOf(bytes));
        }
        // Bytes are buffered until a whole chunk of the scheduled size is ready. With sizes {3,
        // 5}, writing 10 bytes sends chunks of 3 and 5 and keeps 2. Later writes add to those 2
        // toward the next 5.
        pendingChunk_.append(bytes);
        while (pendingChunk_.size() >= nextChunkSize()) {
            const std::size_t size = nextChunkSize();
            ++chunksWritten_;
            if (!writeWire(chunkOf(std::string_view(pendingChunk_).substr(0, size)))) {
                return false;
            }
            pendingChunk_.erase(0, size);
        }
        return true;
    }

    bool writeRaw(std::string_view bytes) override { return writeWire(bytes); }

    bool sleepFor(std::chrono::milliseconds duration) override
    {
        // A zero or negative wait does not touch the socket and only reports whether the server is
        // stopping.
        if (duration.count() <= 0) {
            return !stop_.isRaised();
        }
        // True only when the whole duration passes without a hang-up or a stop; an early wake
        // gives false.
        return transport_.waitForHangUp(after(duration)) == WaitResult::timedOut;
    }

    bool hold() override
    {
        transport_.waitForHangUp(Deadline::max());
        return false;
    }

    bool isStopping() const override { return stop_.isRaised(); }
    std::size_t bodyBytesWritten() const override { return bodyBytes_; }
    const CapturedRequest& request() const override { return request_; }

    // The rest of a chunked body and the last chunk.
    bool finishChunked()
    {
        // A remainder shorter than the scheduled size goes out as one last data chunk before the
        // terminator.
        if (!pendingChunk_.empty() && !writeWire(chunkOf(pendingChunk_))) {
            return false;
        }
        pendingChunk_.clear();
        return writeWire("0\r\n\r\n");
    }

    bool resetDue() const { return resetDue_; }
    void requestReset() { resetDue_ = true; }

private:
    // The last size repeats once the list is used up. Only called when chunkSizes is not empty.
    std::size_t nextChunkSize() const
    {
        const auto& sizes = response_.chunkSizes;
        return sizes[std::min(chunksWritten_, sizes.size() - 1)];
    }

    bool writeWire(std::string_view bytes)
    {
        // Once a reset is due or a write failed, every later call fails at once, so the generator
        // keeps seeing false.
        if (resetDue_ || failed_) {
            return false;
        }
        // A pieceBytes of 0 sends each write as a single piece.
        const std::size_t pieceBytes = response_.pacing.pieceBytes == 0 ? bytes.size() : response_.pacing.pieceBytes;
        while (!bytes.empty()) {
            std::string_view piece = bytes.substr(0, pieceBytes);
            // piecesWritten_ counts across calls, so the delay comes before every piece except the
            // first of the whole body, including the first piece of a later write.
            if (piecesWritten_ > 0 && response_.pacing.delay.count() > 0 && !sleepFor(response_.pacing.delay)) {
                failed_ = true;
                return false;
            }
            bool resetAfterPiece = false;
            if (response_.resetAfterBodyBytes) {
                // Bytes still allowed before the reset, never below 0. With resetAfterBodyBytes
                // 100 and 90 already sent, a 30-byte piece is cut to 10 and the reset becomes due.
                // With the budget spent, the piece is cut to nothing.
                const std::size_t budget = *response_.resetAfterBodyBytes - std::min(bodyBytes_, *response_.resetAfterBodyBytes);
                if (piece.size() >= budget) {
                    piece = piece.substr(0, budget);
                    resetAfterPiece = true;
                }
            }
            // An empty piece skips the transport, so a budget of exactly 0 marks the reset without
            // writing.
            if (!piece.empty() && !transport_.writeAll(piece, after(kWriteTimeout))) {
                failed_ = true;
                return false;
            }
            bodyBytes_ += piece.size();
            ++piecesWritten_;
            bytes.remove_prefix(piece.size());
            if (resetAfterPiece) {
                resetDue_ = true;
                // False tells the generator to stop; sendResponse then sees resetDue and resets
                // instead of closing.
                return false;
            }
        }
        return true;
    }

    Transport& transport_;
    const StopSignal& stop_;
    const CapturedRequest& request_;
    const Response& response_;
    std::string pendingChunk_;
    std::size_t chunksWritten_ = 0;
    std::size_t piecesWritten_ = 0;
    std::size_t bodyBytes_ = 0;
    bool resetDue_ = false;
    bool failed_ = false;
};

} // namespace

struct LoopbackServer::Impl {
    // One accepted connection as its thread sees it.
    struct Connection {
        Transport transport;
        std::size_t index = 0;
        // Both closeGracefully and the end of serveConnection call uncount; this flag makes only
        // the first call decrement open.
        bool counted = true; // still counted in `open`
    };

    struct ConnectionThread {
        std::thread thread;
        // Shared between the thread's lambda and the list entry, so the accept loop can find
        // finished threads and join them without blocking.
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    };

    explicit Impl(LoopbackServerOptions serverOptions) : options(std::move(serverOptions)) {}

    void acceptLoop();
    void reapFinishedConnections();
    void serveConnection(UniqueFd socket, std::size_t connectionIndex);
    // Reads, answers and returns whether the connection stays open for another request.
    bool serveOneRequest(Connection& connection, std::string& buffer, std::size_t indexOnConnection);
    bool sendResponse(Connection& connection, const CapturedRequest& request, const Response& response);
    void answerAndClose(Connection& connection, int status);
    // The connection counts as closed once the server has said its last word, before the linger.
    void closeGracefully(Connection& connection);
    void resetConnection(Connection& connection);
    void uncount(Connection& connection);
    Response responseFor(const CapturedRequest& request);
    void record(CapturedRequest request);

    LoopbackServerOptions options;
    StopSignal stopSignal;
    SslCtxPtr tlsContext;
    std::vector<UniqueFd> listeners;
    std::thread acceptThread;

    // Serialises stop, which both the destructor and tests call, so the shutdown steps run once.
    std::mutex stopMutex;
    bool stopped = false;

    mutable std::mutex stateMutex;
    mutable std::condition_variable stateChanged;
    std::vector<CapturedRequest> captured;
    std::size_t accepted = 0;
    std::size_t open = 0;
    std::size_t failedHandshakes = 0;

    std::mutex routesMutex;
    std::map<std::string, RequestHandler, std::less<>> routes;
    // Answers every target without a route until setFallback replaces it.
    RequestHandler fallback = [](const CapturedRequest&) { return Response::notFound(); };

    std::mutex connectionsMutex;
    // A list, so reapFinishedConnections and stop can splice entries out under the lock and join
    // them after releasing it.
    std::list<ConnectionThread> connections;
};

LoopbackServer::LoopbackServer(LoopbackServerOptions options) : impl_(std::make_unique<Impl>(std::move(options)))
{
    // The TLS context is built before any socket, so a bad certificate or key throws before
    // anything is bound.
    if (impl_->options.tls) {
        impl_->tlsContext = makeServerContext(*impl_->options.tls);
    }
    // Each round binds IPv4 to a kernel-chosen port, then tries the same port on [::1]. Only an
    // IPv6 clash with EADDRINUSE retries; any other failure throws. The loop ends once listeners
    // holds a socket.
    for (int attempt = 0; attempt < kBindAttempts && impl_->listeners.empty(); ++attempt) {
        int error = 0;
        UniqueFd ipv4 = listenOn(AF_INET, 0, error);
        if (!ipv4) {
            throw std::runtime_error(std::string("listen on 127.0.0.1: ") + std::strerror(error));
        }
        const int port = boundPort(ipv4.get());
        if (impl_->options.alsoIPv6) {
            UniqueFd ipv6 = listenOn(AF_INET6, port, error);
            if (!ipv6) {
                if (error == EADDRINUSE) {
                    // The IPv4 socket goes out of scope here and is closed, so the next round
                    // starts on a new port.
                    continue;
                }
                throw std::runtime_error(std::string("listen on [::1]: ") + std::strerror(error));
            }
            impl_->listeners.push_back(std::move(ipv6));
        }
        // IPv4 goes first, so listeners[0] is always the IPv4 socket whose port is port_.
        impl_->listeners.insert(impl_->listeners.begin(), std::move(ipv4));
        port_ = port;
    }
    if (impl_->listeners.empty()) {
        throw std::runtime_error("no port free on both 127.0.0.1 and [::1]");
    }
    // The raw Impl pointer stays valid because stop, also run by the destructor, joins this thread
    // before impl_ is destroyed.
    impl_->acceptThread = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

bool LoopbackServer::isTls() const
{
    return impl_->options.tls.has_value();
}

std::string LoopbackServer::baseUrl() const
{
    return url("", "127.0.0.1");
}

std::string LoopbackServer::url(std::string_view target) const
{
    return url(target, "127.0.0.1");
}

std::string LoopbackServer::url(std::string_view target, std::string_view host) const
{
    // The host is inserted as given, and the scheme follows whether TLS options were set.
    return std::string(isTls() ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port_) +
           std::string(target);
}

void LoopbackServer::route(std::string key, Response response)
{
    // The handler returns a copy of the stored response, so each request gets its own Response to
    // send.
    route(std::move(key), [response = std::move(response)](const CapturedRequest&) { return response; });
}

void LoopbackServer::route(std::string key, RequestHandler handler)
{
    const std::lock_guard lock(impl_->routesMutex);
    // A second route with the same key replaces the first.
    impl_->routes.insert_or_assign(std::move(key), std::move(handler));
}

// Hands out the responses in order, one per request, then repeats the last one. With three
// responses, the fourth and later requests get the third. The mutex is needed because connection
// threads call handlers concurrently.
void LoopbackServer::routeSequence(std::string key, std::vector<Response> responses)
{
    if (responses.empty()) {
        throw std::invalid_argument("a response sequence needs at least one response");
    }
    struct Sequence {
        std::mutex mutex;
        std::vector<Response> responses;
        std::size_t next = 0;
    };
    auto sequence = std::make_shared<Sequence>();
    sequence->responses = std::move(responses);
    route(std::move(key), [sequence](const CapturedRequest&) {
        const std::lock_guard lock(sequence->mutex);
        const std::size_t index = std::min(sequence->next, sequence->responses.size() - 1);
        ++sequence->next;
        return sequence->responses[index];
    });
}

void LoopbackServer::removeRoute(const std::string& key)
{
    const std::lock_guard lock(impl_->routesMutex);
    impl_->routes.erase(key);
}

void LoopbackServer::setFallback(RequestHandler handler)
{
    const std::lock_guard lock(impl_->routesMutex);
    impl_->fallback = std::move(handler);
}

std::vector<CapturedRequest> LoopbackServer::requests() const
{
    const std::lock_guard lock(impl_->stateMutex);
    return impl_->captured;
}

std::size_t LoopbackServer::requestCount() const
{
    const std::lock_guard lock(impl_->stateMutex);
    return impl_->captured.size();
}

std::vector<CapturedRequest> LoopbackServer::requestsForPath(std::string_view path) const
{
    std::vector<CapturedRequest> matching;
    // Filters a snapshot copy, so the lock is not held while paths are compared.
    for (CapturedRequest& request : requests()) {
        if (request.path() == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->stateMutex);
    // Returns false when the timeout passes with fewer than count requests recorded; the predicate
    // is checked under stateMutex on every notify.
    return impl_->stateChanged.wait_for(lock, timeout, [&] { return impl_->captured.size() >= count; });
}

std::size_t LoopbackServer::acceptedConnections() const
{
    const std::lock_guard lock(impl_->stateMutex);
    return impl_->accepted;
}

std::size_t LoopbackServer::openConnections() const
{
    const std::lock_guard lock(impl_->stateMutex);
    return impl_->open;
}

bool LoopbackServer::waitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->stateMutex);
    // Waits for exactly count open connections, so it also serves to wait for connections to
    // close.
    return impl_->stateChanged.wait_for(lock, timeout, [&] { return impl_->open == count; });
}

std::size_t LoopbackServer::failedHandshakes() const
{
    const std::lock_guard lock(impl_->stateMutex);
    return impl_->failedHandshakes;
}

void LoopbackServer::stop()
{
    const std::lock_guard stopLock(impl_->stopMutex);
    if (impl_->stopped) {
        return;
    }
    // Order matters: once the signal is raised the accept loop returns, so no thread is added
    // after the join. Connection threads see the same signal in their waits and wind down.
    impl_->stopped = true;
    impl_->stopSignal.raise();
    if (impl_->acceptThread.joinable()) {
        impl_->acceptThread.join();
    }
    impl_->listeners.clear();
    // The list is taken out under the lock and the threads are joined outside it.
    std::list<Impl::ConnectionThread> connections;
    {
        const std::lock_guard lock(impl_->connectionsMutex);
        connections.swap(impl_->connections);
    }
    for (Impl::ConnectionThread& connection : connections) {
        connection.thread.join();
    }
}

void LoopbackServer::Impl::acceptLoop()
{
    // Writes to a vanished client must fail with EPIPE, not kill the test process; connection
    // threads inherit this mask. OpenSSL writes with write(2), so MSG_NOSIGNAL alone is not enough.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    std::vector<pollfd> entries;
    // Entry 0 is the stop signal. Any event on it ends the loop, even when connections are also
    // waiting.
    entries.push_back({stopSignal.fd(), POLLIN, 0});
    for (const UniqueFd& listener : listeners) {
        entries.push_back({listener.get(), POLLIN, 0});
    }
    while (true) {
        for (pollfd& entry : entries) {
            entry.revents = 0;
        }
        // A timeout of -1: the loop sleeps until a connection or the stop signal arrives.
        const int result = ::poll(entries.data(), entries.size(), -1);
        // An interrupted poll goes round again; any other poll error ends accepting.
        if (result < 0 && errno != EINTR) {
            return;
        }
        if (entries[0].revents != 0) {
            return;
        }
        for (std::size_t i = 1; i < entries.size(); ++i) {
            if (entries[i].revents == 0) {
                continue;
            }
            // A failed accept, for example a client that already left, skips that listener this
            // round.
            UniqueFd socket(::accept4(entries[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!socket) {
                continue;
            }
            const int noDelay = 1;
            ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            std::size_t connectionIndex = 0;
            {
                const std::lock_guard lock(stateMutex);
                // Connection indexes follow accept order from 0. open rises here, before the
                // thread starts, so openConnections counts the connection at once.
                connectionIndex = accepted++;
                ++open;
            }
            stateChanged.notify_all();
            // Joins threads that already finished on each accept, so finished threads do not pile
            // up during a long test.
            reapFinishedConnections();
            ConnectionThread connection;
            connection.thread = std::thread(
                [this, finished = connection.finished, socket = std::move(socket), connectionIndex]() mutable {
                    serveConnection(std::move(socket), connectionIndex);
                    // Set only after serveConnection returns, so a thread marked finished can be
                    // joined without waiting.
                    finished->store(true);
                });
            const std::lock_guard lock(connectionsMutex);
            connections.push_back(std::move(connection));
        }
    }
}

void LoopbackServer::Impl::reapFinishedConnections()
{
    std::list<ConnectionThread> finished;
    {
        const std::lock_guard lock(connectionsMutex);
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->finished->load()) {
                finished.splice(finished.end(), connections, it++);
            } else {
                ++it;
            }
        }
    }
    for (ConnectionThread& connection : finished) {
        connection.thread.join();
    }
}

void LoopbackServer::Impl::serveConnection(UniqueFd socket, std::size_t connectionIndex)
{
    Connection connection{Transport(std::move(socket), tlsContext.get(), stopSignal), connectionIndex};
    // A failed handshake is counted, then closed like any other connection; no request is read.
    if (!connection.transport.handshake(after(kHandshakeTimeout))) {
        {
            const std::lock_guard lock(stateMutex);
            ++failedHandshakes;
        }
        closeGracefully(connection);
        return;
    }
    std::string buffer;
    // Every path where serveOneRequest returns false has already closed or reset the connection,
    // so the loop has no body.
    for (std::size_t index = 0; serveOneRequest(connection, buffer, index); ++index) {
    }
    // After such a close, counted is already false and this does nothing.
    uncount(connection);
}

void LoopbackServer::Impl::closeGracefully(Connection& connection)
{
    connection.transport.finishSending();
    // open drops once the last byte is handed over, before the linger, so waitForOpenConnections
    // does not wait up to kLingerTimeout for a client that keeps the socket.
    uncount(connection);
    connection.transport.drainAndClose(after(kLingerTimeout));
}

void LoopbackServer::Impl::resetConnection(Connection& connection)
{
    // Waits for the sent bytes to leave before the reset, so the bytes before the scripted reset
    // point reach the client.
    connection.transport.waitUntilSent(after(kWriteTimeout));
    connection.transport.reset();
    uncount(connection);
}

void LoopbackServer::Impl::uncount(Connection& connection)
{
    if (!connection.counted) {
        return;
    }
    connection.counted = false;
    {
        const std::lock_guard lock(stateMutex);
        --open;
    }
    stateChanged.notify_all();
}

bool LoopbackServer::Impl::serveOneRequest(Connection& connection, std::string& buffer, std::size_t indexOnConnection)
{
    Transport& transport = connection.transport;
    constexpr std::string_view kHeadEnd = "\r\n\r\n";
    char chunk[kReadBytes];
    std::size_t headEnd = buffer.find(kHeadEnd);
    while (headEnd == std::string::npos) {
        // Checked before each read, so the buffer stops growing at about kMaxRequestHeadBytes plus
        // one read.
        if (buffer.size() > kMaxRequestHeadBytes) {
            answerAndClose(connection, 431);
            return false;
        }
        // A read of 0 bytes (hang-up) or less (error, time-out or stop) ends the connection
        // without an answer.
        const std::ptrdiff_t count = transport.read(chunk, sizeof chunk, after(kIdleTimeout));
        if (count <= 0) {
            closeGracefully(connection);
            return false;
        }
        // The search restarts 3 bytes before the old end, so a "\r\n\r\n" split across reads is
        // found without rescanning. With 100 bytes buffered, the search starts at 97.
        const std::size_t searchFrom = buffer.size() < kHeadEnd.size() ? 0 : buffer.size() - (kHeadEnd.size() - 1);
        buffer.append(chunk, static_cast<std::size_t>(count));
        headEnd = buffer.find(kHeadEnd, searchFrom);
    }
    const std::size_t headSize = headEnd + kHeadEnd.size();
    // The end of the head may turn up in the same read that crossed the limit, so the size is
    // checked again.
    if (headSize > kMaxRequestHeadBytes) {
        answerAndClose(connection, 431);
        return false;
    }

    CapturedRequest request;
    request.rawHead = buffer.substr(0, headSize);
    // Bytes after the head stay in buffer: they are this request's body or the start of a
    // pipelined next request.
    buffer.erase(0, headSize);
    request.connectionIndex = connection.index;
    request.indexOnConnection = indexOnConnection;
    if (parseRequestHead(request.rawHead, request) != RequestHeadError::none) {
        answerAndClose(connection, 400);
        return false;
    }
    // Request bodies with Transfer-Encoding are not read. The request is still recorded so a test
    // can see it, then answered with 501 and closed, since its body's end is unknown.
    if (request.hasHeader("Transfer-Encoding")) {
        record(request);
        answerAndClose(connection, 501);
        return false;
    }
    if (const auto length = request.header("Content-Length")) {
        std::size_t bodySize = 0;
        // The whole value must be a number: "12abc", "-1" or an empty value give 400.
        const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), bodySize);
        if (error != std::errc() || end != length->data() + length->size()) {
            answerAndClose(connection, 400);
            return false;
        }
        if (bodySize > kMaxRequestBodyBytes) {
            answerAndClose(connection, 413);
            return false;
        }
        while (buffer.size() < bodySize) {
            const std::ptrdiff_t count = transport.read(chunk, sizeof chunk, after(kIdleTimeout));
            if (count <= 0) {
                closeGracefully(connection);
                return false;
            }
            buffer.append(chunk, static_cast<std::size_t>(count));
        }
        // Bytes past Content-Length remain in buffer for the next request on this connection.
        request.body = buffer.substr(0, bodySize);
        buffer.erase(0, bodySize);
    }

    // Recorded before the handler runs, so waitForRequests can return while a slow or endless
    // response is still being sent.
    record(request);
    const Response response = responseFor(request);
    return sendResponse(connection, request, response);
}

bool LoopbackServer::Impl::sendResponse(Connection& connection, const CapturedRequest& request, const Response& response)
{
    Transport& transport = connection.transport;
    ConnectionWriter writer(transport, stopSignal, request, response);
    // A stop or hang-up during the head delay closes without sending anything.
    if (response.headDelay.count() > 0 && !writer.sleepFor(response.headDelay)) {
        closeGracefully(connection);
        return false;
    }
    if (response.sendHead && !transport.writeAll(headText(response), after(kWriteTimeout))) {
        closeGracefully(connection);
        return false;
    }

    bool complete = true;
    // A HEAD request gets the head only: no body, no generator and no chunk terminator.
    if (request.method != "HEAD") {
        // True only when a reset budget is set and is 0; an unset optional does not compare equal.
        if (response.resetAfterBodyBytes == std::size_t{0}) {
            writer.requestReset();
            complete = false;
        }
        if (complete && !response.body.empty()) {
            complete = writer.write(response.body);
        }
        if (complete && response.generator) {
            try {
                // An exception from the generator drops the connection like a false return.
                complete = response.generator(writer);
            } catch (const std::exception&) {
                complete = false;
            }
        }
        if (complete && response.framing == BodyFraming::chunked) {
            complete = writer.finishChunked();
        }
    }

    // Resets when the writer hit the budget, or when a complete body ended shorter than the
    // budget, as the field's rule says.
    if (writer.resetDue() || (complete && response.resetAfterBodyBytes)) {
        resetConnection(connection);
        return false;
    }
    // Closes after an incomplete body, a scripted close or a client asking for it; otherwise the
    // loop reads the next request.
    if (!complete || response.closeAfter || requestWantsClose(request)) {
        closeGracefully(connection);
        return false;
    }
    return true;
}

void LoopbackServer::Impl::answerAndClose(Connection& connection, int status)
{
    // Used for 400, 413, 431 and 501. The body is the reason phrase, and the write result is
    // ignored because the connection closes anyway.
    const Response response = Response::error(status, std::string(reasonPhrase(status)) + "\n");
    connection.transport.writeAll(headText(response) + response.body, after(kWriteTimeout));
    closeGracefully(connection);
}

Response LoopbackServer::Impl::responseFor(const CapturedRequest& request)
{
    RequestHandler handler;
    {
        const std::lock_guard lock(routesMutex);
        // The exact target wins. Only a target with a query also tries its path, so a route for a
        // path answers any query on it.
        auto found = routes.find(request.target);
        if (found == routes.end() && request.target.find('?') != std::string::npos) {
            found = routes.find(request.path());
        }
        // The handler is copied under the lock and run outside it, so a slow handler does not
        // block route changes or other connections.
        handler = found != routes.end() ? found->second : fallback;
    }
    try {
        return handler(request);
    } catch (const std::exception& error) {
        // A throwing handler becomes a 500 carrying the exception text, and that connection is
        // closed.
        return Response::error(500, std::string(error.what()) + "\n").closingConnection();
    }
}

void LoopbackServer::Impl::record(CapturedRequest request)
{
    {
        const std::lock_guard lock(stateMutex);
        captured.push_back(std::move(request));
    }
    // Notifies after releasing the lock, so a woken waiter does not block on the mutex at once.
    stateChanged.notify_all();
}

} // namespace tovalune::test
