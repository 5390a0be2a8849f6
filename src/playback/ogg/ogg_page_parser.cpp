#include "playback/ogg/ogg_page_parser.h"

#include <algorithm>
#include <optional>

namespace tovalune {
namespace {

// A capture pattern may be split across two appends, so up to three bytes of a buffer
// without one are kept.
constexpr std::size_t keptBytesWithoutCapture = ogg_layout::captureSize - 1;
// One large append into a pending page must not leave a large buffer behind: the parser keeps
// room for about two pages at most.
constexpr std::size_t retainedCapacity = 2 * ogg_layout::maxPageSize;

// Position of the next capture pattern after the first byte, if any.
std::optional<std::size_t> nextCapturePattern(std::span<const std::uint8_t> bytes) {
    using ogg_layout::capturePattern;
    const auto found = std::search(bytes.begin() + 1, bytes.end(), capturePattern.begin(), capturePattern.end());
    if (found == bytes.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - bytes.begin());
}

}  // namespace

OggParseResult OggPageParser::append(std::span<const std::uint8_t> bytes) {
    OggParseResult result;
    // Parse straight from the caller's bytes when nothing is pending; copy only the tail.
    const bool parsingBuffer = !buffer_.empty();
    if (parsingBuffer) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
    const std::span<const std::uint8_t> input = parsingBuffer ? std::span<const std::uint8_t>(buffer_) : bytes;

    std::size_t position = 0;
    while (input.size() - position >= ogg_layout::captureSize) {
        const auto rest = input.subspan(position);
        if (!ogg_layout::startsWithCapturePattern(rest)) {
            result.discardedDamagedBytes = true;
            const auto next = nextCapturePattern(rest);
            position = next ? position + *next : input.size() - keptBytesWithoutCapture;
            continue;
        }
        const std::optional<std::size_t> length = ogg_layout::completePageLength(rest);
        if (!length) {
            break;
        }
        if (auto page = OggPage::fromBytes(rest.first(*length), OggCrcCheck::validate)) {
            result.pages.push_back(std::move(*page));
        } else {
            result.discardedDamagedBytes = true;
        }
        position += *length;
    }

    if (parsingBuffer) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position));
        if (buffer_.capacity() > retainedCapacity) {
            buffer_.shrink_to_fit();
        }
    } else {
        buffer_.assign(input.begin() + static_cast<std::ptrdiff_t>(position), input.end());
    }
    return result;
}

}  // namespace tovalune
