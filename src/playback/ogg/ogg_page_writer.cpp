/*
 * Builds Ogg pages from scratch. writePage lays out a header, lacing and body and seals them with
 * the checksum. oggPagesForPacket splits one packet's lacing into pages of at most 255 segments,
 * numbered from the caller's counter. oggPageEndingStream rebuilds an existing page flagged as the
 * last one, with any trailing unfinished packet cut off.
 */
#include "playback/ogg/ogg_page_writer.h"

#include <algorithm>
#include <utility>

#include "playback/ogg/ogg_byte_order.h"

namespace tovalune {
namespace {

using namespace ogg_layout;

OggBytes lacingFor(std::uint64_t packetLength) {
    // Example: 600 bytes give 255, 255, 90; a length that is a multiple of 255, such as 510, gets
    // a final 0 so the packet still ends.
    OggBytes lacing(packetLength / maxLacingValue, maxLacingValue);
    lacing.push_back(static_cast<std::uint8_t>(packetLength % maxLacingValue));
    return lacing;
}

OggBytes writePage(std::uint8_t headerType, std::uint64_t granule, std::uint32_t serial, std::uint32_t sequence,
                   std::span<const std::uint8_t> lacing, std::span<const std::uint8_t> body) {
    // Version and CRC bytes stay zero here; storeOggPageCRC fills in the CRC once the body is in
    // place.
    OggBytes page(headerSize, 0);
    std::copy(capturePattern.begin(), capturePattern.end(), page.begin());
    page[headerTypeOffset] = headerType;
    ogg_byte_order::writeLittleEndian(page, granuleOffset, 8, granule);
    ogg_byte_order::writeLittleEndian(page, serialOffset, 4, serial);
    ogg_byte_order::writeLittleEndian(page, sequenceOffset, 4, sequence);
    page[segmentCountOffset] = static_cast<std::uint8_t>(lacing.size());
    page.reserve(headerSize + lacing.size() + body.size());
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    storeOggPageCRC(page);
    return page;
}

}  // namespace

OggBytes oggPageEndingStream(const OggPage& page) {
    const std::span<const std::uint8_t> lacing = page.lacingValues();
    // Values after the last one below 255 belong to a packet that goes on past the page.
    const auto lastEnd = std::find_if(lacing.rbegin(), lacing.rend(),
                                      [](std::uint8_t value) { return value < maxLacingValue; });
    // Example: lacing 100, 255, 255 keeps only 100, because the reverse distance counts the values
    // up to and including the last one below 255; with no such value nothing is kept.
    const auto kept = lacing.first(static_cast<std::size_t>(lacing.rend() - lastEnd));
    std::size_t bodySize = 0;
    for (const std::uint8_t value : kept) {
        bodySize += value;
    }
    return writePage(static_cast<std::uint8_t>(page.headerType() | lastPageFlag), page.granulePosition(),
                     page.serial(), page.sequence(), kept, page.body().first(bodySize));
}

std::vector<OggPage> oggPagesForPacket(std::span<const std::uint8_t> packet, std::uint32_t serial,
                                       std::uint32_t& nextSequence, bool firstPacketOfStream) {
    const OggBytes lacing = lacingFor(packet.size());
    std::vector<OggPage> pages;
    std::size_t lacingStart = 0;
    std::size_t bodyStart = 0;
    bool continuesPacket = false;
    while (lacingStart < lacing.size()) {
        // Example: a 70,000-byte packet has 275 lacing values, so it spans two pages of 255 and 20
        // segments.
        const std::size_t count = std::min(maxSegments, lacing.size() - lacingStart);
        const auto pageLacing = std::span<const std::uint8_t>(lacing).subspan(lacingStart, count);
        std::size_t bodySize = 0;
        for (const std::uint8_t value : pageLacing) {
            bodySize += value;
        }
        std::uint8_t headerType = 0;
        if (continuesPacket) {
            headerType = continuedPacketFlag;
        } else if (firstPacketOfStream && lacingStart == 0) {
            headerType = firstPageFlag;
        }
        // A final value below 255 ends the packet on this page, which then carries granule 0;
        // otherwise the all-bits-set granule says that no packet ends here.
        const bool packetEndsHere = pageLacing.back() != maxLacingValue;
        const OggBytes bytes = writePage(headerType, packetEndsHere ? 0 : noGranule, serial, nextSequence, pageLacing,
                                         packet.subspan(bodyStart, bodySize));
        // The layout was just written, so reading it back cannot fail.
        if (auto page = OggPage::fromBytes(bytes, OggCrcCheck::validate)) {
            pages.push_back(std::move(*page));
            ++nextSequence;
        }
        continuesPacket = !packetEndsHere;
        lacingStart += count;
        bodyStart += bodySize;
    }
    return pages;
}

}  // namespace tovalune
