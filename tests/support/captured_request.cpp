/*
 * Implements look-ups on a captured HTTP request and the parser that fills one from a raw request
 * head. path() and query() split the target at its first '?'. header() and headerValues() scan
 * headers in arrival order with an ASCII case-insensitive name match. parseRequestHead checks the
 * request line, then appends one header per line until a blank line or the end of the head.
 */
#include "support/captured_request.h"

#include <algorithm>

namespace tovalune::test {

namespace {

char asciiLower(char c)
{
    // Lowers only A to Z, so other bytes must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The size check comes first so std::equal never reads past the end of b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::string CapturedRequest::path() const
{
    return target.substr(0, target.find('?'));
}

std::optional<std::string> CapturedRequest::query() const
{
    const std::size_t mark = target.find('?');
    if (mark == std::string::npos) {
        return std::nullopt;
    }
    return target.substr(mark + 1);
}

std::optional<std::string> CapturedRequest::header(std::string_view name) const
{
    for (const Header& header : headers) {
        if (equalsIgnoringCase(header.name, name)) {
            return header.value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> CapturedRequest::headerValues(std::string_view name) const
{
    std::vector<std::string> values;
    for (const Header& header : headers) {
        if (equalsIgnoringCase(header.name, name)) {
            values.push_back(header.value);
        }
    }
    return values;
}

RequestHeadError parseRequestHead(std::string_view head, CapturedRequest& request)
{
    constexpr std::string_view kLineEnd = "\r\n";
    std::size_t lineEnd = head.find(kLineEnd);
    if (lineEnd == std::string_view::npos) {
        return RequestHeadError::malformedRequestLine;
    }
    const std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    // Splitting at the first and last space rejects a line with one space, a leading space, an
    // empty target or an empty version. "GET / HTTP/1.1" gives method GET, target /, version
    // HTTP/1.1.
    if (firstSpace == std::string_view::npos || firstSpace == 0 || lastSpace == firstSpace ||
        lastSpace + 1 == requestLine.size() || lastSpace == firstSpace + 1) {
        return RequestHeadError::malformedRequestLine;
    }
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
    request.version = std::string(requestLine.substr(lastSpace + 1));
    // On this failure method, target and version have already been written into request.
    if (request.target.find(' ') != std::string::npos || !request.version.starts_with("HTTP/")) {
        return RequestHeadError::malformedRequestLine;
    }

    std::size_t position = lineEnd + kLineEnd.size();
    // A last line without CRLF is still read as a header. Lines after an empty line are not read.
    while (position < head.size()) {
        lineEnd = head.find(kLineEnd, position);
        if (lineEnd == std::string_view::npos) {
            lineEnd = head.size();
        }
        const std::string_view line = head.substr(position, lineEnd - position);
        position = lineEnd + kLineEnd.size();
        if (line.empty()) {
            break;
        }
        const std::size_t colon = line.find(':');
        // An empty name, or a line starting with a blank, fails. The name keeps its case and any
        // blanks before the colon.
        if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t') {
            return RequestHeadError::malformedHeaderLine;
        }
        request.headers.push_back(
            Header{std::string(line.substr(0, colon)), std::string(trimBlanks(line.substr(colon + 1)))});
    }
    return RequestHeadError::none;
}

} // namespace tovalune::test
