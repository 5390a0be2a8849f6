/*
 * Builds and parses the ICY wire format behind the loopback server's radio responses.
 * icyMetadataBlock turns one text into a length byte plus NUL-padded 16-byte units. IcyInterleaver
 * counts audio bytes down to the next block across feed calls and appends one block each time the
 * count reaches zero. splitIcy walks wire bytes the other way: it cuts metaInterval audio bytes,
 * then reads a length byte and its block. interleaveIcy and IcyStreamOptions::withTitles are
 * one-call forms over these.
 */
#include "support/icy_stream.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tovalune::test {

namespace {
constexpr std::size_t kIcyBlockUnit = 16;
} // namespace

std::string icyTitleText(std::string_view title)
{
    return "StreamTitle='" + std::string(title) + "';";
}

std::string icyMetadataBlock(std::string_view text)
{
    if (text.size() > kMaxIcyMetadataBytes) {
        throw std::invalid_argument("ICY metadata text longer than one block can hold");
    }
    // Rounds up to whole 16-byte units. A 20-byte text gives units 2, so the block is 1 length
    // byte, 20 text bytes and 12 NUL bytes, 33 bytes in all. An empty text gives units 0 and the
    // single byte 0. The size check above caps units at 255, so it fits the length byte.
    const std::size_t units = (text.size() + kIcyBlockUnit - 1) / kIcyBlockUnit;
    std::string block(1, static_cast<char>(units));
    block.append(text);
    block.append(units * kIcyBlockUnit - text.size(), '\0');
    return block;
}

IcyInterleaver::IcyInterleaver(std::size_t metaInterval, std::vector<std::string> metadataTexts)
    : metaInterval_(metaInterval), metadataTexts_(std::move(metadataTexts)), audioUntilBlock_(metaInterval)
{
    // With metaInterval 0, feed would take runs of 0 bytes and never consume its audio.
    if (metaInterval_ == 0) {
        throw std::invalid_argument("ICY metaint must be positive");
    }
    // Texts are checked here so a text that is too long fails at construction, not at the block
    // that would carry it in the middle of a stream.
    for (const std::string& text : metadataTexts_) {
        if (text.size() > kMaxIcyMetadataBytes) {
            throw std::invalid_argument("ICY metadata text longer than one block can hold");
        }
    }
}

std::string IcyInterleaver::feed(std::string_view audio)
{
    std::string wire;
    wire.reserve(audio.size() + 64);
    while (!audio.empty()) {
        // Takes audio only up to the next block boundary. With metaInterval 10 and 4 bytes left
        // before a block, feeding 15 bytes gives 4 audio, a block, 10 audio, a block, 1 audio.
        // That leaves 9 bytes before the next block for the following call.
        const std::size_t run = std::min(audio.size(), audioUntilBlock_);
        wire.append(audio.substr(0, run));
        audio.remove_prefix(run);
        audioUntilBlock_ -= run;
        if (audioUntilBlock_ == 0) {
            wire.append(nextBlock());
            audioUntilBlock_ = metaInterval_;
        }
    }
    return wire;
}

std::string IcyInterleaver::nextBlock()
{
    std::string block;
    if (metadataTexts_.empty()) {
        block = icyMetadataBlock({});
    } else {
        // The index is clamped so the last text repeats: with two texts, blocks 0, 1, 2 and 3
        // carry texts 0, 1, 1 and 1.
        block = icyMetadataBlock(metadataTexts_[std::min(blocksWritten_, metadataTexts_.size() - 1)]);
    }
    ++blocksWritten_;
    return block;
}

std::string interleaveIcy(std::string_view audio, std::size_t metaInterval, std::vector<std::string> metadataTexts)
{
    IcyInterleaver interleaver(metaInterval, std::move(metadataTexts));
    return interleaver.feed(audio);
}

IcyStreamOptions IcyStreamOptions::withTitles(std::string audio, std::size_t metaInterval,
                                              const std::vector<std::string>& titles)
{
    IcyStreamOptions options;
    options.audio = std::move(audio);
    options.metaInterval = metaInterval;
    for (const std::string& title : titles) {
        options.metadataTexts.push_back(icyTitleText(title));
    }
    return options;
}

IcySplit splitIcy(std::string_view wire, std::size_t metaInterval)
{
    if (metaInterval == 0) {
        throw std::invalid_argument("ICY metaint must be positive");
    }
    IcySplit split;
    while (!wire.empty()) {
        const std::size_t run = std::min(wire.size(), metaInterval);
        split.audio.append(wire.substr(0, run));
        wire.remove_prefix(run);
        // A short last run, or audio ending exactly at a boundary, ends the split without a length
        // byte, so bytes cut before a block are not marked truncated.
        if (run < metaInterval || wire.empty()) {
            break;
        }
        const std::size_t length = static_cast<unsigned char>(wire.front()) * kIcyBlockUnit;
        wire.remove_prefix(1);
        if (length == 0) {
            ++split.emptyBlocks;
            continue;
        }
        if (wire.size() < length) {
            split.truncated = true;
            break;
        }
        std::string_view text = wire.substr(0, length);
        // Cuts at the first NUL to drop the padding. When there is none, find returns npos and min
        // keeps the whole block.
        text = text.substr(0, std::min(text.size(), text.find('\0')));
        split.metadataTexts.emplace_back(text);
        wire.remove_prefix(length);
    }
    return split;
}

} // namespace tovalune::test
