#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playback/ogg/ogg_page.h"

namespace tovalune {

// Writes one header packet as pages of the given logical stream. Pages are numbered from
// nextSequence on, which is advanced by their count. Only the first page of the stream's
// first packet is flagged as the stream's first page; header pages carry granule 0, or
// all bits set on a page where the packet does not end.
std::vector<OggPage> oggPagesForPacket(std::span<const std::uint8_t> packet, std::uint32_t serial,
                                       std::uint32_t& nextSequence, bool firstPacketOfStream);

// The page made the last of its stream: flagged so, without the beginning of a packet that
// does not end on it, its checksum written again. The page must end a packet (a granule
// position is set).
OggBytes oggPageEndingStream(const OggPage& page);

}  // namespace tovalune
