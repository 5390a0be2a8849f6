#pragma once

// The script of one response of the LoopbackServer: the status line and headers exactly as they go
// on the wire, and a body plan (fixed bytes, close-delimited, chunked, ICY, a generator for endless
// bodies) with optional pacing, a stall or a TCP reset. Factories build the common cases; the
// modifiers adjust them. Nothing is added behind the test's back: the head is statusLine + headers.

#include "support/captured_request.h"
#include "support/icy_stream.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::test {

// What a body generator writes through. Every call returns false once the client has gone, the
// server is stopping, a write stalled past the server's write time-out, or the scripted reset was
// sent; the generator must then return (its result no longer matters).
class Writer {
public:
    virtual ~Writer() = default;

    // Body bytes, framed as the response says (chunk framing when chunked) and paced.
    virtual bool write(std::string_view bytes) = 0;
    // Bytes straight onto the wire after the head, without chunk framing (for hand-made framing);
    // still paced and counted toward the reset.
    virtual bool writeRaw(std::string_view bytes) = 0;
    // Waits, returning early (false) when the server stops or the client hangs up.
    virtual bool sleepFor(std::chrono::milliseconds duration) = 0;
    // Holds the connection until the server stops or the client hangs up; always returns false.
    virtual bool hold() = 0;

    virtual bool isStopping() const = 0;
    // Body wire bytes sent so far (chunk framing included).
    virtual std::size_t bodyBytesWritten() const = 0;
    virtual const CapturedRequest& request() const = 0;
};

// Returns true when the body is complete (a chunked body then gets its last chunk), false to drop
// the connection where it stands.
using BodyGenerator = std::function<bool(Writer&)>;

enum class BodyFraming {
    plain,   // body bytes go out as written
    chunked, // every write becomes chunks; "0\r\n\r\n" follows when the body completes
};

// Splits the body wire bytes into pieces of `pieceBytes` with `delay` before every piece but the
// first (pieceBytes 0: one piece per write). TCP_NODELAY is on, so pieces leave separately.
struct Pacing {
    std::size_t pieceBytes = 0;
    std::chrono::milliseconds delay{0};
};

struct Response {
    std::string statusLine = "HTTP/1.1 200 OK"; // any text, e.g. "ICY 200 OK"; CR LF is appended
    std::vector<Header> headers;                 // sent in this order as "name: value"
    std::string body;                            // written first
    BodyGenerator generator;                     // then called, when set
    BodyFraming framing = BodyFraming::plain;
    std::vector<std::size_t> chunkSizes; // chunked: sizes in order, the last one repeats; empty: one chunk per write
    bool sendHead = true;                // false: only the body bytes (raw responses)
    bool closeAfter = false;             // close the connection after this response (else keep it for the next request)
    Pacing pacing;
    std::chrono::milliseconds headDelay{0};        // wait before the head
    std::optional<std::size_t> resetAfterBodyBytes; // RST (SO_LINGER 0) once this many body wire bytes went out, or at the end of a shorter body

    // --- Factories ---
    // 200, Content-Type, Content-Length; keeps the connection.
    static Response fixed(std::string body, std::string contentType = "application/octet-stream");
    // 200, Content-Type, no length; the body ends by closing the connection.
    static Response closeDelimited(std::string body, std::string contentType = "application/octet-stream");
    // 200, Content-Type, Transfer-Encoding: chunked, the body cut at chunkSizes; keeps the connection.
    static Response chunked(std::string body, std::vector<std::size_t> chunkSizes = {},
                            std::string contentType = "application/octet-stream");
    // Radio-like: 200, Content-Type, no length, ranges ignored, the generator writes until it returns.
    static Response stream(BodyGenerator generator, std::string contentType = "audio/mpeg");
    // `audio` repeated forever (radio-like, no length), written in writes of at most `writeBytes`.
    static Response endlessAudio(std::string audio, std::string contentType = "audio/mpeg", std::size_t writeBytes = 4096);
    // ICY stream, see IcyStreamOptions.
    static Response icy(IcyStreamOptions options);
    // 301/302/303/307/308 with Location and Content-Length: 0; keeps the connection.
    static Response redirect(int status, std::string location);
    // 200 with Content-Type and no length, then nothing: held until stop or the client leaves.
    static Response stall(std::string contentType = "audio/mpeg");
    // Reads the request and never answers: held until stop or the client leaves.
    static Response noResponse();
    // Exactly these bytes (no head is generated), then close.
    static Response raw(std::string bytes);
    // A TCP reset right after the request, nothing sent.
    static Response resetConnection();
    // 404 Not Found, text/plain body; what unknown targets get.
    static Response notFound();
    // `status` with its reason phrase, a text/plain body and Content-Length; keeps the connection.
    static Response error(int status, std::string body = {});

    // --- Modifiers (chainable) ---
    Response& withStatus(int status);                  // "HTTP/1.1 <status> <reason>"
    Response& withStatusLine(std::string line);
    Response& withHeader(std::string name, std::string value); // appended
    Response& withoutHeader(std::string_view name);            // removes every line of this name (any case)
    // Drops Content-Length, adds "Transfer-Encoding: chunked", frames the body; throws on a 0 size.
    Response& withChunkedFraming(std::vector<std::size_t> chunkSizes = {});
    Response& withPacing(std::size_t pieceBytes, std::chrono::milliseconds delay);
    Response& withResetAfter(std::size_t bodyBytes);
    Response& withHeadDelay(std::chrono::milliseconds delay);
    Response& closingConnection(); // closeAfter = true
};

// "OK", "Not Found", ... for the status codes tests use; "Status" for others.
std::string_view reasonPhrase(int status);

} // namespace tovalune::test
