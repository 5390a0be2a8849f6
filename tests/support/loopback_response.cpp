/*
 * Implements the Response factories and chainable modifiers that script one LoopbackServer answer,
 * plus the reason-phrase table behind generated status lines. Factories fill the plain fields
 * (statusLine, headers, body, closeAfter). For bodies without a known end they also set a
 * BodyGenerator, which the server calls with a Writer. endlessAudio and icy keep their data in a
 * shared_ptr, so every copy of the Response shares one buffer, including the copy a route returns
 * per request. Modifiers change one field each and return *this.
 */
#include "support/loopback_response.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tovalune::test {

namespace {

// ICY streams go out in writes of this many audio bytes: small enough that a metadata block can
// fall anywhere inside a client's read.
constexpr std::size_t kIcyWriteBytes = 4096;

// Gives, for example, "HTTP/1.1 404 Not Found"; a code missing from the table, such as 418, gives
// "HTTP/1.1 418 Status".
std::string statusLineFor(int status)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonPhrase(status));
}

} // namespace

std::string_view reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

Response Response::fixed(std::string body, std::string contentType)
{
    Response response;
    // The Content-Length is taken from body.size() here, before the next line moves the body out.
    response.headers = {{"Content-Type", std::move(contentType)}, {"Content-Length", std::to_string(body.size())}};
    response.body = std::move(body);
    return response;
}

Response Response::closeDelimited(std::string body, std::string contentType)
{
    Response response;
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.body = std::move(body);
    response.closeAfter = true;
    return response;
}

Response Response::chunked(std::string body, std::vector<std::size_t> chunkSizes, std::string contentType)
{
    Response response;
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.body = std::move(body);
    // Goes through withChunkedFraming, so a 0 in chunkSizes throws here and the Transfer-Encoding
    // header is added in one place.
    response.withChunkedFraming(std::move(chunkSizes));
    return response;
}

Response Response::stream(BodyGenerator generator, std::string contentType)
{
    Response response;
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.generator = std::move(generator);
    // No length is sent, so closing the connection is what ends the body.
    response.closeAfter = true;
    return response;
}

Response Response::endlessAudio(std::string audio, std::string contentType, std::size_t writeBytes)
{
    // Empty audio would make the wrap-around below a modulo by zero. A write size of 0 would loop
    // forever writing nothing.
    if (audio.empty() || writeBytes == 0) {
        throw std::invalid_argument("endless audio needs bytes and a positive write size");
    }
    auto shared = std::make_shared<const std::string>(std::move(audio));
    return stream(
        [shared, writeBytes](Writer& writer) {
            std::size_t offset = 0;
            while (true) {
                // A write never crosses the end of the audio. With 10000 bytes and writeBytes
                // 4096, the writes are 4096, 4096 and 1808, then 4096 again from offset 0.
                const std::size_t count = std::min(writeBytes, shared->size() - offset);
                if (!writer.write(std::string_view(*shared).substr(offset, count))) {
                    // The only way out of the loop: the generator ends with false, so the server
                    // drops the connection rather than treating the body as complete.
                    return false;
                }
                offset = (offset + count) % shared->size();
            }
        },
        std::move(contentType));
}

Response Response::icy(IcyStreamOptions options)
{
    if (options.audio.empty()) {
        throw std::invalid_argument("an ICY stream needs audio bytes");
    }
    if (options.metaInterval > 0) {
        // Built and dropped only to run the constructor's checks. A text that is too long then
        // throws in the test's own call, not inside the generator, where the server would only
        // drop the connection.
        IcyInterleaver check(options.metaInterval, options.metadataTexts); // rejects texts too long for a block
    }
    Response response;
    response.statusLine = "ICY 200 OK";
    response.headers.push_back({"Content-Type", options.contentType});
    if (options.icyName) {
        response.headers.push_back({"icy-name", *options.icyName});
    }
    if (options.metaInterval > 0) {
        response.headers.push_back({"icy-metaint", std::to_string(options.metaInterval)});
    }
    response.closeAfter = true;
    // The options are moved only after the header lines above have been read from them.
    auto shared = std::make_shared<const IcyStreamOptions>(std::move(options));
    response.generator = [shared](Writer& writer) {
        // Each run of the generator, one per request, builds its own interleaver. Every connection
        // therefore starts at block 0 with a full metaInterval count, and the shared options are
        // only read.
        std::optional<IcyInterleaver> interleaver;
        if (shared->metaInterval > 0) {
            interleaver.emplace(shared->metaInterval, shared->metadataTexts);
        }
        const std::string_view audio = shared->audio;
        do {
            // The audio goes out in kIcyWriteBytes pieces. The interleaver keeps its count across
            // pieces and across rounds of the do loop, so blocks fall every metaInterval audio
            // bytes wherever a piece or a round ends.
            for (std::size_t offset = 0; offset < audio.size(); offset += kIcyWriteBytes) {
                const std::string_view piece = audio.substr(offset, kIcyWriteBytes);
                const bool written = interleaver ? writer.write(interleaver->feed(piece)) : writer.write(piece);
                if (!written) {
                    return false;
                }
            }
        } while (shared->loop);
        // Reached only without loop: the audio went out once, and true marks the body complete.
        return true;
    };
    return response;
}

Response Response::redirect(int status, std::string location)
{
    Response response;
    response.statusLine = statusLineFor(status);
    // Content-Length 0 gives the redirect a known end, so the connection can carry the next
    // request.
    response.headers = {{"Location", std::move(location)}, {"Content-Length", "0"}};
    return response;
}

Response Response::stall(std::string contentType)
{
    Response response;
    response.headers = {{"Content-Type", std::move(contentType)}};
    // hold always returns false, so after the head the connection is held and then dropped without
    // a complete body.
    response.generator = [](Writer& writer) { return writer.hold(); };
    response.closeAfter = true;
    return response;
}

Response Response::noResponse()
{
    Response response;
    // No head and no body bytes: the server reads the request and then only waits.
    response.sendHead = false;
    response.generator = [](Writer& writer) { return writer.hold(); };
    response.closeAfter = true;
    return response;
}

Response Response::raw(std::string bytes)
{
    Response response;
    response.sendHead = false;
    response.body = std::move(bytes);
    response.closeAfter = true;
    return response;
}

Response Response::resetConnection()
{
    Response response = raw({});
    // A reset budget of 0 makes the server reset before any byte; raw({}) already suppresses the
    // head.
    response.resetAfterBodyBytes = 0;
    return response;
}

Response Response::notFound()
{
    return error(404, "not found\n");
}

Response Response::error(int status, std::string body)
{
    Response response = fixed(std::move(body), "text/plain; charset=utf-8");
    // Built on fixed, so it keeps Content-Length and the connection; only the status line changes.
    response.statusLine = statusLineFor(status);
    return response;
}

Response& Response::withStatus(int status)
{
    statusLine = statusLineFor(status);
    return *this;
}

Response& Response::withStatusLine(std::string line)
{
    statusLine = std::move(line);
    return *this;
}

Response& Response::withHeader(std::string name, std::string value)
{
    headers.push_back({std::move(name), std::move(value)});
    return *this;
}

Response& Response::withoutHeader(std::string_view name)
{
    // Compares names without case, so "content-length" also removes a "Content-Length" line.
    std::erase_if(headers, [name](const Header& header) { return equalsIgnoringCase(header.name, name); });
    return *this;
}

Response& Response::withChunkedFraming(std::vector<std::size_t> sizes)
{
    // In chunked encoding a 0 size is the terminating chunk. The writer would also never advance
    // past a 0 size, since it only erases size bytes at a time.
    if (std::find(sizes.begin(), sizes.end(), std::size_t{0}) != sizes.end()) {
        throw std::invalid_argument("a chunk size of 0 would end the body");
    }
    // Both headers are removed first, so calling this twice, or after a hand-added header, still
    // leaves a single framing header.
    withoutHeader("Content-Length");
    withoutHeader("Transfer-Encoding");
    headers.push_back({"Transfer-Encoding", "chunked"});
    framing = BodyFraming::chunked;
    chunkSizes = std::move(sizes);
    return *this;
}

Response& Response::withPacing(std::size_t pieceBytes, std::chrono::milliseconds delay)
{
    pacing = Pacing{pieceBytes, delay};
    return *this;
}

Response& Response::withResetAfter(std::size_t bodyBytes)
{
    resetAfterBodyBytes = bodyBytes;
    return *this;
}

Response& Response::withHeadDelay(std::chrono::milliseconds delay)
{
    headDelay = delay;
    return *this;
}

Response& Response::closingConnection()
{
    closeAfter = true;
    return *this;
}

} // namespace tovalune::test
