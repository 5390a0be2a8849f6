#pragma once

// One HTTP request as the loopback server received it, kept for the test to inspect.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::test {

struct Header {
    std::string name;
    std::string value;

    bool operator==(const Header&) const = default;
};

struct CapturedRequest {
    std::string method;              // as sent, e.g. "GET"
    std::string target;              // the request target as sent, e.g. "/stream?x=1"
    std::string version;             // e.g. "HTTP/1.1"
    std::vector<Header> headers;     // in arrival order, names as sent, values trimmed of blanks
    std::string rawHead;             // request line through the blank line, bytes as received
    std::string body;                // Content-Length bytes, empty otherwise
    std::size_t connectionIndex = 0; // 0-based order of the TCP connection it arrived on
    std::size_t indexOnConnection = 0; // 0 for the first request of a connection

    // The target up to '?' (the whole target when there is none).
    std::string path() const;
    // The text after the first '?', absent when the target has none.
    std::optional<std::string> query() const;
    // The first header with this name (compared case-insensitively).
    std::optional<std::string> header(std::string_view name) const;
    // Every value of this name in order.
    std::vector<std::string> headerValues(std::string_view name) const;
    bool hasHeader(std::string_view name) const { return header(name).has_value(); }
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

enum class RequestHeadError { none, malformedRequestLine, malformedHeaderLine };

// Parses a request head (request line, header lines, blank line) into `request`; rawHead is set
// by the caller. Header lines must contain a colon; obsolete line folding is not accepted.
RequestHeadError parseRequestHead(std::string_view head, CapturedRequest& request);

} // namespace tovalune::test
