// Self-tests of the loopback HTTP(S) server that the proxy and client tests are built on, driven
// by a bare socket/OpenSSL client so that every byte on the wire is visible.

#include "support/icy_stream.h"
#include "support/loopback_server.h"
#include "support/openssl_handles.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/unique_fd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;

// Blocking client with generous socket time-outs, so a broken server fails a test instead of hanging it.
constexpr int kClientTimeoutSeconds = 30;

// Test-side HTTP client on a bare socket that can be upgraded to TLS. Once `ssl_` is set, `send`
// and `readSome` go through OpenSSL; otherwise they use the socket. Bytes read past what a caller
// asked for wait in `pending_`, so `readHead`, `readExactly`, `readToEnd` and `takePending` hand
// out the stream in order.
class Client {
public:
    // Connects to loopback inside the constructor and throws if that fails. Any family other than
    // AF_INET is treated as IPv6 and dialled at ::1, so a failed test gets a message instead of an
    // unusable descriptor.
    explicit Client(int port, int family = AF_INET)
        : socket_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (!socket_) {
            throw std::runtime_error("socket failed");
        }
        // Both time-outs make a blocked recv or send return an error after 30 s. `readSome` then
        // returns -1 and every read loop stops, so a silent server cannot hang the test.
        const timeval timeout{kClientTimeoutSeconds, 0};
        ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(socket_.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        int result = 0;
        if (family == AF_INET) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            // The port is narrowed to 16 bits and converted to network byte order; the value comes
            // from `server.port()`.
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            result = ::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(static_cast<std::uint16_t>(port));
            address.sin6_addr = in6addr_loopback;
            result = ::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        if (result != 0) {
            throw std::runtime_error(std::string("connect failed: ") + std::strerror(errno));
        }
    }

    // TLS handshake trusting only `caFile`, verifying `host` (an IP address or a DNS name).
    // Returns the verification result (X509_V_OK on success).
    long startTls(const std::filesystem::path& caFile, const std::string& host)
    {
        // Each call builds a fresh context that trusts only `caFile`. With SSL_VERIFY_PEER and no
        // callback, a verification failure aborts the handshake, so the verify result is read
        // after SSL_connect whether or not it succeeded.
        context_.reset(SSL_CTX_new(TLS_client_method()));
        requireOpenSsl(context_ != nullptr, "client context");
        requireOpenSsl(SSL_CTX_load_verify_locations(context_.get(), caFile.c_str(), nullptr) == 1, "load CA");
        SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
        ssl_.reset(SSL_new(context_.get()));
        SSL_set_fd(ssl_.get(), socket_.get());
        X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl_.get());
        if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) != 1) {
            SSL_set_tlsext_host_name(ssl_.get(), host.c_str());
            X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), 0);
        }
        const int result = SSL_connect(ssl_.get());
        const long verification = SSL_get_verify_result(ssl_.get());
        // A failed handshake drops `ssl_`, so any later send goes to the raw socket. If the
        // failure was not a verification error, returning X509_V_OK would look like success, so
        // X509_V_ERR_UNSPECIFIED is returned instead.
        if (result != 1) {
            ssl_.reset();
            return verification == X509_V_OK ? X509_V_ERR_UNSPECIFIED : verification;
        }
        return verification;
    }

    void send(std::string_view bytes)
    {
        // One send or SSL_write may take fewer bytes than offered, so the loop repeats until the
        // view is empty. MSG_NOSIGNAL turns a write to a closed peer into an error instead of
        // SIGPIPE. Any non-positive result throws.
        while (!bytes.empty()) {
            const long sent = ssl_ ? SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()))
                                   : ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                throw std::runtime_error("send failed");
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    // One read: > 0 bytes appended to `into`; 0 at the end of stream; -1 on error (errno kept in lastErrno()).
    long readSome(std::string& into)
    {
        char buffer[16384];
        const long count = ssl_ ? SSL_read(ssl_.get(), buffer, sizeof buffer) : ::recv(socket_.get(), buffer, sizeof buffer, 0);
        if (count > 0) {
            into.append(buffer, static_cast<std::size_t>(count));
            return count;
        }
        // errno is saved straight after the failing call, before anything else can overwrite it.
        // The reset test reads ECONNRESET from here.
        lastErrno_ = errno;
        if (ssl_) {
            // Over TLS only a clean close_notify (SSL_ERROR_ZERO_RETURN) counts as end of stream;
            // a reset or a time-out becomes -1.
            return SSL_get_error(ssl_.get(), static_cast<int>(count)) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
        return count;
    }

    // Everything up to the end of the stream (or an error).
    std::string readToEnd()
    {
        // Starts from the bytes already buffered by `readHead` or `readExactly` so none are lost.
        // It stops at end of stream, on an error or on the socket time-out.
        std::string all = std::exchange(pending_, {});
        while (readSome(all) > 0) {
        }
        return all;
    }

    // The response head (through the blank line); later bytes stay for the next read.
    std::string readHead()
    {
        // If the stream ends before a blank line arrives, whatever came (possibly nothing) is
        // returned and the buffer is emptied.
        while (pending_.find("\r\n\r\n") == std::string::npos) {
            if (readSome(pending_) <= 0) {
                return std::exchange(pending_, {});
            }
        }
        // The +4 keeps the blank line in the head. Body bytes that arrived in the same read stay
        // in `pending_`.
        const std::size_t end = pending_.find("\r\n\r\n") + 4;
        std::string head = pending_.substr(0, end);
        pending_.erase(0, end);
        return head;
    }

    // Exactly `count` bytes unless the stream ends first.
    std::string readExactly(std::size_t count)
    {
        while (pending_.size() < count) {
            if (readSome(pending_) <= 0) {
                break;
            }
        }
        // If the stream ended early, substr yields fewer than `count` bytes. Erasing
        // `bytes.size()` rather than `count` removes only what was returned.
        std::string bytes = pending_.substr(0, count);
        pending_.erase(0, bytes.size());
        return bytes;
    }

    // Gives tests the body bytes that came with the head before they call `readSome` directly.
    std::string takePending() { return std::exchange(pending_, {}); }
    int lastErrno() const { return lastErrno_; }
    void close()
    {
        // The TLS object is released before the descriptor it writes to is closed.
        ssl_.reset();
        socket_.reset();
    }

private:
    UniqueFd socket_;
    SslCtxPtr context_;
    SslPtr ssl_;
    std::string pending_;
    int lastErrno_ = 0;
};

// The default header makes the server close after answering, which is what lets `readToEnd`
// finish. Passing "" keeps the connection open, so the end must come from the route itself.
std::string get(std::string_view target, std::string_view extraHeaders = "Connection: close\r\n")
{
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extraHeaders) + "\r\n";
}

// Deterministic letters a–z. Since 7 and 26 share no factor, i*7 visits every letter once per 26
// bytes, and i/26 shifts each later round: i=0 gives 'a', i=1 gives 'h', i=26 gives (182+1)%26=1,
// which is 'b'.
std::string patternBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    }
    return bytes;
}

struct WireCase {
    const char* name;
    Response response;
    std::string request;
    std::string expected; // every byte the client receives until the server closes
};

TEST(LoopbackServer, ScriptedResponsesArriveByteExact)
{
    // With sizes {4, 3}, the 10 bytes leave 3 as a final chunk. patternBytes(26) goes out as one
    // chunk of hex size 1a. HEAD keeps Content-Length 5 but sends no body. Raw text is sent
    // verbatim. /other is unrouted, giving a 404 with the 10-byte "not found\n". A 70 KiB header
    // gives 431 with a 32-byte body.
    const std::vector<WireCase> cases = {
        {"fixed", Response::fixed("hello", "text/plain"), get("/x"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"},
        {"close-delimited", Response::closeDelimited("radio"), get("/x"),
         "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\nradio"},
        {"chunked with sizes", Response::chunked("abcdefghij", {4, 3}, "text/plain"), get("/x"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
         "4\r\nabcd\r\n3\r\nefg\r\n3\r\nhij\r\n0\r\n\r\n"},
        {"chunked per write", Response::chunked(patternBytes(26)), get("/x"),
         "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n1a\r\n" +
             patternBytes(26) + "\r\n0\r\n\r\n"},
        {"redirect", Response::redirect(302, "http://127.0.0.1:1/next"), get("/x"),
         "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/next\r\nContent-Length: 0\r\n\r\n"},
        {"ICY status and edited headers", Response::fixed("ab").withStatusLine("ICY 200 OK").withoutHeader("content-type")
                                              .withHeader("icy-name", "Test FM"),
         get("/x"), "ICY 200 OK\r\nContent-Length: 2\r\nicy-name: Test FM\r\n\r\nab"},
        {"HEAD gets no body", Response::fixed("hello"), "HEAD /x HTTP/1.1\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 5\r\n\r\n"},
        {"raw", Response::raw("HTTP/1.0 200 OK\r\nX: y"), get("/x", ""), "HTTP/1.0 200 OK\r\nX: y"},
        {"unknown target", Response::raw("unused"), get("/other"),
         "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 10\r\n\r\nnot found\n"},
        {"head too large", Response::raw("unused"),
         "GET /x HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'b') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain; charset=utf-8\r\n"
         "Content-Length: 32\r\n\r\nRequest Header Fields Too Large\n"},
        {"malformed request line", Response::raw("unused"), "NONSENSE\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 12\r\n\r\nBad Request\n"},
    };
    // Each case gets its own server, so routes, connections and sequence positions do not carry
    // over between cases.
    for (const WireCase& wireCase : cases) {
        SCOPED_TRACE(wireCase.name);
        LoopbackServer server;
        server.route("/x", wireCase.response);
        Client client(server.port());
        client.send(wireCase.request);
        // `readToEnd` returns only once the server closes, so `expected` must hold every byte
        // sent, not just a prefix.
        EXPECT_EQ(client.readToEnd(), wireCase.expected);
    }
}

TEST(LoopbackServer, KeepsTheConnectionForFurtherRequestsAndCapturesThemInOrder)
{
    LoopbackServer server;
    server.route("/a", Response::fixed("first"));
    // "/b?x=1" is answered by its own route, while "/b?y" and the POST fall back to the "/b"
    // route.
    server.route("/b?x=1", Response::chunked("second"));
    server.route("/b", Response::fixed("any query"));

    Client client(server.port());
    const std::string firstRequest = "GET /a HTTP/1.1\r\nHost: h\r\nIcy-MetaData: 1\r\nX-Dup: 1\r\nx-dup:  2 \r\n\r\n";
    // All four requests are pipelined in one send. Only the last carries Connection: close and a
    // 4-byte body.
    client.send(firstRequest + "GET /b?x=1 HTTP/1.1\r\nHost: h\r\n\r\n" + "GET /b?y HTTP/1.1\r\nHost: h\r\n\r\n" +
                "POST /b HTTP/1.1\r\nContent-Length: 4\r\nConnection: close\r\n\r\n{\"a\"");
    const std::string all = client.readToEnd();
    EXPECT_NE(all.find("\r\n\r\nfirst"), std::string::npos);
    EXPECT_NE(all.find("6\r\nsecond\r\n0\r\n\r\n"), std::string::npos);
    // "\r\n\r\nany query" is 4+9=13 bytes, so a match at size()-13 proves the POST's answer is the
    // last thing on the wire.
    EXPECT_EQ(all.rfind("\r\n\r\nany query"), all.size() - 13) << "the POST answers last and closes";

    // Waits until all four requests are captured before taking a snapshot of the list.
    ASSERT_TRUE(server.waitForRequests(4));
    const std::vector<CapturedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].rawHead, firstRequest);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].headers, (std::vector<Header>{{"Host", "h"}, {"Icy-MetaData", "1"}, {"X-Dup", "1"}, {"x-dup", "2"}}));
    // Lookup ignores case: "X-DUP" finds both values in arrival order.
    EXPECT_EQ(requests[0].headerValues("X-DUP"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(requests[1].query(), "x=1");
    EXPECT_EQ(requests[2].path(), "/b");
    EXPECT_EQ(requests[3].method, "POST");
    EXPECT_EQ(requests[3].body, "{\"a\"");
    // All four requests share connection 0 and are numbered 0–3 in the order they arrived on it.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].connectionIndex, 0u);
        EXPECT_EQ(requests[i].indexOnConnection, i);
    }
    // /b?x=1, /b?y and POST /b all have the path /b, giving three.
    EXPECT_EQ(server.requestsForPath("/b").size(), 3u);
    EXPECT_TRUE(server.waitForOpenConnections(0));
    // One accepted connection proves the pipelined requests were never split across reconnects.
    EXPECT_EQ(server.acceptedConnections(), 1u);
}

TEST(LoopbackServer, SequenceAndHandlerRoutesAnswerPerRequest)
{
    LoopbackServer server;
    server.routeSequence("/s", {Response::redirect(307, "/t"), Response::fixed("done")});
    server.route("/echo", [](const CapturedRequest& request) {
        return Response::fixed(request.header("Range").value_or("none"));
    });
    server.route("/throws", [](const CapturedRequest&) -> Response { throw std::runtime_error("boom"); });

    // Each fetch opens a new connection, so the sequence position is kept by the server, not by
    // the connection.
    const auto fetch = [&](std::string_view target, std::string_view headers = "Connection: close\r\n") {
        Client client(server.port());
        client.send(get(target, headers));
        return client.readToEnd();
    };
    EXPECT_NE(fetch("/s").find("307 Temporary Redirect\r\nLocation: /t\r\n"), std::string::npos);
    EXPECT_NE(fetch("/s").find("\r\n\r\ndone"), std::string::npos);
    EXPECT_NE(fetch("/s").find("\r\n\r\ndone"), std::string::npos);
    EXPECT_NE(fetch("/echo", "Range: bytes=10-\r\nConnection: close\r\n").find("\r\n\r\nbytes=10-"), std::string::npos);
    // The handler's exception becomes a 500. "HTTP/1.1 500 Internal Server Error" is exactly 34
    // characters.
    EXPECT_EQ(fetch("/throws").substr(0, 34), "HTTP/1.1 500 Internal Server Error");
}

TEST(LoopbackServer, IcyStreamCarriesTitlesAtTheMetaInterval)
{
    const std::string audio = patternBytes(1000);
    // The metadata interval is 100 audio bytes, and the titles are used in order.
    IcyStreamOptions options = IcyStreamOptions::withTitles(audio, 100, {"A - B", "Don't Stop"});
    options.icyName = "Test FM";
    LoopbackServer server;
    server.route("/radio", Response::icy(options));

    Client client(server.port());
    // The request asks for metadata and carries no Connection: close, so the looping body never
    // ends by itself.
    client.send(get("/radio", "Icy-MetaData: 1\r\n"));
    EXPECT_EQ(client.readHead(), "ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Test FM\r\nicy-metaint: 100\r\n\r\n");

    // Three passes over the looping audio: 30 intervals, each followed by one block.
    const std::string firstBlock = icyMetadataBlock("StreamTitle='A - B';");
    const std::string laterBlock = icyMetadataBlock("StreamTitle='Don't Stop';");
    // Three passes of 1000 audio bytes are 30 intervals. The first block holds "A - B" and the
    // other 29 hold the last title, which is kept once the list is used up.
    const std::string wire = client.readExactly(3000 + firstBlock.size() + 29 * laterBlock.size());
    const IcySplit split = splitIcy(wire, 100);
    EXPECT_EQ(split.audio, audio + audio + audio);
    ASSERT_EQ(split.metadataTexts.size(), 30u);
    EXPECT_EQ(split.metadataTexts.front(), "StreamTitle='A - B';");
    EXPECT_EQ(split.metadataTexts.back(), "StreamTitle='Don't Stop';");
    EXPECT_FALSE(split.truncated);
    // The first pass, with its ten blocks, must equal the reference interleaving, which ties the
    // server's framing to `interleaveIcy`.
    EXPECT_EQ(wire.substr(0, 1000 + firstBlock.size() + 9 * laterBlock.size()),
              interleaveIcy(audio, 100, options.metadataTexts));

    client.close();
    // Closing the client must end the server's connection even though the body has no end.
    EXPECT_TRUE(server.waitForOpenConnections(0)) << "an endless body ends when the client leaves";
}

TEST(LoopbackServer, ChunkedIcyStreamFramesTheInterleavedBytes)
{
    IcyStreamOptions options = IcyStreamOptions::withTitles(patternBytes(250), 100, {"T"});
    // With no looping, 250 bytes give blocks after 100 and 200 only; the last 50 bytes get none.
    options.loop = false;
    LoopbackServer server;
    server.route("/radio", Response::icy(options).withChunkedFraming({64}));

    Client client(server.port());
    client.send(get("/radio"));
    const std::string head = client.readHead();
    EXPECT_NE(head.find("icy-metaint: 100\r\nTransfer-Encoding: chunked\r\n"), std::string::npos);
    std::string expected;
    const std::string interleaved = interleaveIcy(patternBytes(250), 100, options.metadataTexts);
    // The interleaved bytes are cut into 64-byte chunks, with a shorter last chunk, to build the
    // expected wire form.
    for (std::size_t offset = 0; offset < interleaved.size(); offset += 64) {
        const std::string piece = interleaved.substr(offset, 64);
        char size[16];
        // to_chars in base 16 writes lowercase hex without padding, so 64 becomes "40".
        const auto sizeEnd = std::to_chars(size, size + sizeof size, piece.size(), 16).ptr;
        expected += std::string(size, sizeEnd) + "\r\n" + piece + "\r\n";
    }
    EXPECT_EQ(client.readToEnd(), expected + "0\r\n\r\n");
}

TEST(LoopbackServer, MetadataBlocksArePaddedToSixteenByteUnits)
{
    // An empty text is one length byte of zero with no payload.
    EXPECT_EQ(icyMetadataBlock(""), std::string(1, '\0'));
    // 16 bytes fill one 16-byte unit exactly, so the length byte is 1 and there is no padding.
    EXPECT_EQ(icyMetadataBlock("StreamTitle='A';"), std::string(1, '\1') + "StreamTitle='A';");
    // 17 bytes need two units: the length byte is 2, followed by 15 zero bytes of padding to reach
    // 32.
    EXPECT_EQ(icyMetadataBlock("StreamTitle='AB';"), std::string(1, '\2') + "StreamTitle='AB';" + std::string(15, '\0'));
    // The largest allowed text gets no padding, and one byte more throws.
    EXPECT_EQ(icyMetadataBlock(std::string(kMaxIcyMetadataBytes, 'x')).size(), 1 + kMaxIcyMetadataBytes);
    EXPECT_THROW(icyMetadataBlock(std::string(kMaxIcyMetadataBytes + 1, 'x')), std::invalid_argument);

    // A block after every complete interval, also at the very end; the last text is held.
    EXPECT_EQ(interleaveIcy("aaaabbbb", 4, {"x"}), "aaaa" + icyMetadataBlock("x") + "bbbb" + icyMetadataBlock("x"));
    // With no texts, every full interval still gets an empty block (a single zero byte); the
    // trailing "bb" gets none.
    EXPECT_EQ(interleaveIcy("aaaabb", 4, {}), "aaaa" + std::string(1, '\0') + "bb");
    // A "" entry produces an empty block rather than repeating "1".
    IcyInterleaver interleaver(4, {"1", "", "3"});
    const std::string firstFeed = interleaver.feed("aaa");
    // The outputs of both feeds are joined, so the check holds however much the first feed returns
    // early; the interval boundary falls inside the second feed.
    EXPECT_EQ(firstFeed + interleaver.feed("abbbbccccdd"),
              "aaaa" + icyMetadataBlock("1") + "bbbb" + std::string(1, '\0') + "cccc" + icyMetadataBlock("3") + "dd");
}

TEST(LoopbackServer, ResetArrivesAfterTheScriptedBytes)
{
    LoopbackServer server;
    // 1000 looping bytes with a reset after 2500 give 1000+1000+500 body bytes, then an RST.
    server.route("/reset", Response::endlessAudio(patternBytes(1000)).withResetAfter(2500));
    server.route("/refuse", Response::resetConnection());

    Client client(server.port());
    // No Connection: close is sent, so the end of the body can only come from the reset.
    client.send(get("/reset", ""));
    client.readHead();
    std::string body = client.takePending();
    // `readSome` is called directly so `lastErrno` still holds the error from the final failed
    // read.
    while (client.readSome(body) > 0) {
    }
    EXPECT_EQ(body, patternBytes(1000) + patternBytes(1000) + patternBytes(500));
    EXPECT_EQ(client.lastErrno(), ECONNRESET);

    Client refused(server.port());
    refused.send(get("/refuse", ""));
    // The refusing route resets at once: nothing is read, and the error is ECONNRESET rather than
    // a clean end.
    EXPECT_EQ(refused.readToEnd(), "");
    EXPECT_EQ(refused.lastErrno(), ECONNRESET);
}

TEST(LoopbackServer, PacedBodyArrivesInPieces)
{
    LoopbackServer server;
    server.route("/slow", Response::closeDelimited("abc").withPacing(1, 200ms));
    Client client(server.port());
    client.send(get("/slow"));
    client.readHead();
    std::string body = client.takePending();
    // If the first byte did not arrive with the head, one more read fetches it. The 200 ms gap
    // means only "a" is there yet.
    if (body.empty()) {
        client.readSome(body);
    }
    EXPECT_EQ(body, "a") << "the next piece waits 200 ms";
    body += client.readToEnd();
    EXPECT_EQ(body, "abc");
}

TEST(LoopbackServer, StopReturnsPromptlyWhileClientsAreConnected)
{
    LoopbackServer server;
    server.route("/stall", Response::stall());
    server.route("/silent", Response::noResponse());
    server.route("/endless", Response::endlessAudio(patternBytes(4096)));
    server.route("/slow", Response::closeDelimited("abc").withPacing(1, std::chrono::hours(1)));

    std::vector<Client> clients;
    for (const char* target : {"/stall", "/silent", "/endless", "/slow"}) {
        // emplace_back returns the new client, so each request goes out as soon as it connects.
        clients.emplace_back(server.port()).send(get(target, ""));
    }
    // This fifth client never sends, so `waitForRequests(4)` counts only the four above.
    clients.emplace_back(server.port()); // connected, no request yet
    ASSERT_TRUE(server.waitForRequests(4));
    // The stalling route sends a head with no length and then nothing more.
    EXPECT_EQ(clients[0].readHead(), "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");

    // Far below every internal time-out (60 s): stop wakes the waits instead of outlasting them.
    const auto started = std::chrono::steady_clock::now();
    // A one-hour pacing step and the stall would block far past 10 s unless `stop` wakes them.
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(server.openConnections(), 0u);
    for (Client& client : clients) {
        client.readToEnd(); // ends instead of waiting for the client time-out
    }
    // A second `stop` must do nothing harmful.
    server.stop(); // idempotent
}

TEST(LoopbackServer, TlsServesCertificatesFromTheTestCa)
{
    TempDir directory;
    const TestPki pki = TestPki::generate(directory.path());
    // `alsoIPv6` makes the server accept on ::1 at the same port, which the IPv6 client below
    // relies on.
    LoopbackServer server({.tls = pki.server, .alsoIPv6 = true});
    server.route("/x", Response::closeDelimited("secure"));
    EXPECT_EQ(server.baseUrl(), "https://127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(server.url("/x", "localhost"), "https://localhost:" + std::to_string(server.port()) + "/x");

    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        Client client(server.port());
        // Both the IP and the name verify, so the server certificate must carry both an IP entry
        // and a DNS entry.
        ASSERT_EQ(client.startTls(pki.caCertificate, host), X509_V_OK);
        client.send(get("/x"));
        EXPECT_EQ(client.readToEnd(), "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\nsecure");
    }
    Client overIPv6(server.port(), AF_INET6);
    EXPECT_EQ(overIPv6.startTls(pki.caCertificate, "::1"), X509_V_OK);

    Client untrusting(server.port());
    // Any failure code is accepted here; only the exact codes are checked in the next test.
    EXPECT_NE(untrusting.startTls(pki.untrustedCaCertificate, "127.0.0.1"), X509_V_OK);
    Client wrongHost(server.port());
    EXPECT_EQ(wrongHost.startTls(pki.caCertificate, "other.invalid"), X509_V_ERR_HOSTNAME_MISMATCH);
}

struct RejectedCertificateCase {
    const char* name;
    // Member pointer into TestPki, so each case picks its own server identity.
    TlsIdentity TestPki::*identity;
    const char* host;
    long expected;
};

TEST(LoopbackServer, TlsClientsRejectUntrustedCertificates)
{
    TempDir directory;
    const TestPki pki = TestPki::generate(directory.path());
    const std::vector<RejectedCertificateCase> cases = {
        {"untrusted CA", &TestPki::serverFromUntrustedCa, "localhost", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        {"other host", &TestPki::serverForOtherHost, "localhost", X509_V_ERR_HOSTNAME_MISMATCH},
        {"other host by IP", &TestPki::serverForOtherHost, "127.0.0.1", X509_V_ERR_IP_ADDRESS_MISMATCH},
        {"expired", &TestPki::expiredServer, "127.0.0.1", X509_V_ERR_CERT_HAS_EXPIRED},
    };
    for (const RejectedCertificateCase& rejected : cases) {
        SCOPED_TRACE(rejected.name);
        // A fresh server per case with the chosen identity, so the counters below start at zero.
        LoopbackServer server({.tls = pki.*rejected.identity});
        server.route("/x", Response::fixed("never"));
        Client client(server.port());
        EXPECT_EQ(client.startTls(pki.caCertificate, rejected.host), rejected.expected);
        client.close();
        // The server must notice the aborted handshake, count it once and record no request.
        ASSERT_TRUE(server.waitForOpenConnections(0));
        EXPECT_EQ(server.failedHandshakes(), 1u);
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

TEST(LoopbackServer, TempDirIsRemovedWithItsContents)
{
    std::filesystem::path kept;
    {
        TempDir directory("tovalune-selftest");
        kept = directory.path();
        const auto file = directory.writeFile("a/b/c.txt", "x");
        EXPECT_TRUE(std::filesystem::exists(file));
        // "a" is left read and execute only for the owner, so the file inside cannot be deleted
        // without restoring write permission first.
        std::filesystem::permissions(directory.file("a"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        // After the move the path belongs to `moved`, so it is removed once, at the end of the
        // scope.
        TempDir moved = std::move(directory);
        EXPECT_EQ(moved.path(), kept);
    }
    EXPECT_FALSE(std::filesystem::exists(kept)) << "read-only folders inside are removed too";
}

} // namespace
} // namespace tovalune::test
