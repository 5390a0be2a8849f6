#pragma once

// Builds ICY (SHOUTcast-style) streams for tests: metadata blocks and audio interleaved with them at
// an icy-metaint interval. The loopback server sends these bytes; proxy tests compute the same bytes
// here to compare with what arrives.
//
// Wire format: after every `metaInterval` audio bytes comes one length byte L, then L * 16 bytes of
// metadata text padded with NUL bytes. L = 0 means "no metadata this time".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::test {

// The largest metadata text one block can carry: the length byte counts 16-byte units.
inline constexpr std::size_t kMaxIcyMetadataBytes = 255 * 16;

// "StreamTitle='<title>';" as stations send it (the title is not escaped).
std::string icyTitleText(std::string_view title);

// One metadata block: the length byte followed by `text` padded with NUL bytes to a multiple of 16.
// An empty text gives the single byte 0. Throws std::invalid_argument above kMaxIcyMetadataBytes.
std::string icyMetadataBlock(std::string_view text);

// Inserts a metadata block after every `metaInterval` audio bytes, keeping its place across calls.
// Block k (0-based) carries metadataTexts[min(k, size - 1)]: the last text is held, as a station keeps
// announcing the current song. An empty text, or an empty list, gives the empty block (length byte 0).
// A block follows every complete interval, also one that ends exactly at the end of the fed audio.
class IcyInterleaver {
public:
    // Throws std::invalid_argument when metaInterval is 0 or a text is too long for one block.
    IcyInterleaver(std::size_t metaInterval, std::vector<std::string> metadataTexts);

    // Returns the wire bytes for `audio`: the audio with the blocks that fall into it.
    std::string feed(std::string_view audio);

    std::size_t metaInterval() const { return metaInterval_; }
    std::size_t blocksWritten() const { return blocksWritten_; }

private:
    std::string nextBlock();

    std::size_t metaInterval_;
    std::vector<std::string> metadataTexts_;
    std::size_t audioUntilBlock_;
    std::size_t blocksWritten_ = 0;
};

// Whole-stream form of IcyInterleaver.
std::string interleaveIcy(std::string_view audio, std::size_t metaInterval, std::vector<std::string> metadataTexts);

// What LoopbackServer's Response::icy sends: the head "ICY 200 OK" with Content-Type, icy-name (when
// set) and icy-metaint (when metaInterval > 0), then `audio` interleaved as above (plain audio when
// metaInterval is 0), repeated forever when `loop`; no length, the body ends by closing.
struct IcyStreamOptions {
    std::string audio;                      // must not be empty
    std::size_t metaInterval = 8192;        // 0: no icy-metaint header and no metadata blocks
    std::vector<std::string> metadataTexts; // raw block texts, see IcyInterleaver
    bool loop = true;                       // repeat the audio until the client leaves or the server stops
    std::optional<std::string> icyName;
    std::string contentType = "audio/mpeg";

    // metadataTexts = icyTitleText(title) for every title.
    static IcyStreamOptions withTitles(std::string audio, std::size_t metaInterval,
                                       const std::vector<std::string>& titles);
};

// The audio and the metadata texts found in ICY wire bytes (test-side reference parser).
struct IcySplit {
    std::string audio;
    std::vector<std::string> metadataTexts; // one per non-empty block, NUL padding removed
    std::size_t emptyBlocks = 0;
    bool truncated = false; // the bytes ended inside a metadata block
};
IcySplit splitIcy(std::string_view wire, std::size_t metaInterval);

} // namespace tovalune::test
