#include "playback/ogg/recorded_ogg_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

#include "playback/ogg/ogg_broadcast_remuxer.h"
#include "playback/ogg/ogg_page_parser.h"

namespace tovalune {
namespace {

// Read size: one large page fits, and memory stays small whatever the file size.
constexpr std::size_t readChunkSize = 65'536;
// The header tests look at no more than the first eight bytes of a packet ("OpusHead").
constexpr std::size_t headerPrefixSize = 8;
// Header packets needed by the most demanding codec (Vorbis).
constexpr std::size_t maxHeaderPackets = 3;

// Judges the pages as they are read: only the first packets' prefixes are kept.
class OggFileCheck {
public:
    // False as soon as the pages cannot form one complete stream.
    bool addPage(const OggPage& page) {
        if (pageCount_ == 0) {
            if (!page.isFirstPage()) {
                return false;
            }
            serial_ = page.serial();
        }
        if (page.serial() != serial_ || page.sequence() != pageCount_) {
            return false;
        }
        ++pageCount_;
        lastPageIsLast_ = page.isLastPage();
        addPackets(page);
        return true;
    }

    bool isComplete(OggStreamCodec codec) const {
        return pageCount_ > 0 && lastPageIsLast_ && OggBroadcastRemuxer::headersComplete(headerPrefixes_, codec) &&
               packetCount_ > oggHeaderPacketCount(codec);
    }

private:
    void addPackets(const OggPage& page) {
        std::size_t offset = 0;
        for (const std::uint8_t segmentLength : page.lacingValues()) {
            const auto segment = page.body().subspan(offset, segmentLength);
            offset += segmentLength;
            const std::size_t wanted = headerPrefixSize - std::min(headerPrefixSize, currentPrefix_.size());
            const std::size_t taken = std::min(wanted, segment.size());
            const auto prefix = segment.first(taken);
            currentPrefix_.insert(currentPrefix_.end(), prefix.begin(), prefix.end());
            if (segmentLength < ogg_layout::maxLacingValue) {
                ++packetCount_;
                if (headerPrefixes_.size() < maxHeaderPackets) {
                    headerPrefixes_.push_back(currentPrefix_);
                }
                currentPrefix_.clear();
            }
        }
    }

    std::uint64_t pageCount_ = 0;
    std::uint32_t serial_ = 0;
    bool lastPageIsLast_ = false;
    std::uint64_t packetCount_ = 0;
    std::vector<OggBytes> headerPrefixes_;
    OggBytes currentPrefix_;
};

// Trailing bytes that cannot be a page's beginning count as damage.
bool isHarmlessTail(std::span<const std::uint8_t> tail) {
    return tail.size() < ogg_layout::captureSize || ogg_layout::startsWithCapturePattern(tail);
}

}  // namespace

bool recordedOggFileIsComplete(const std::filesystem::path& file, OggStreamCodec codec,
                               const std::function<bool()>& shouldStop) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return false;
    }
    OggPageParser parser;
    OggFileCheck check;
    OggBytes chunk(readChunkSize);
    while (stream) {
        if (shouldStop && shouldStop()) {
            return false;
        }
        stream.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        if (stream.bad()) {
            return false;
        }
        const auto count = static_cast<std::size_t>(stream.gcount());
        OggParseResult parsed = parser.append(std::span<const std::uint8_t>(chunk).first(count));
        if (parsed.discardedDamagedBytes) {
            return false;
        }
        for (const OggPage& page : parsed.pages) {
            if (!check.addPage(page)) {
                return false;
            }
        }
    }
    return isHarmlessTail(parser.bufferedBytes()) && check.isComplete(codec);
}

}  // namespace tovalune
