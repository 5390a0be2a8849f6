/*
 * Extracts ID3 tags from the metadata streams of an MPEG transport stream delivered in arbitrary
 * chunks. feed realigns bytes into packets of kPacketSize, carrying a split packet over in
 * pending_. readPacket learns the program map PID from the association table and the metadata PIDs
 * (stream type 0x15) from the map, then assembles PES packets per metadata PID in assemblies_. A
 * PES packet completes when its declared length arrives, when a new unit starts on its PID, or at
 * finish; it yields a tag when its payload begins with "ID3". Nothing is read as metadata until
 * both tables have been seen.
 */
#include "playback/player/mpeg_ts_id3_reader.h"

#include <algorithm>

namespace tovalune {

namespace {

constexpr std::uint8_t kSyncByte = 0x47;
constexpr std::uint16_t kProgramAssociationPid = 0x0000;
constexpr std::uint8_t kProgramAssociationTableId = 0x00;
constexpr std::uint8_t kProgramMapTableId = 0x02;
// "Metadata carried in PES packets" (ISO/IEC 13818-1), used for ID3 timed metadata.
constexpr std::uint8_t kMetadataStreamType = 0x15;
// A section's CRC_32 at its end.
constexpr std::size_t kSectionCrcSize = 4;
constexpr std::size_t kPesFixedHeaderSize = 6;
constexpr std::size_t kPesOptionalHeaderSize = 3;
// Stream ids whose PES packets have no optional header (padding, private_stream_2 and
// the system streams).
constexpr std::uint8_t kStreamIdsWithoutOptionalHeader[] = {0xBC, 0xBE, 0xBF, 0xF0, 0xF1, 0xF2, 0xF8, 0xFF};

// The PID is 13 bits: the low five of byte 1, then byte 2. Example: 41 00 gives 0x100.
std::uint16_t pidOf(std::span<const std::uint8_t> packet)
{
    return std::uint16_t((packet[1] & 0x1F) << 8 | packet[2]);
}

// The section a packet that starts one carries, after its pointer field; empty when
// the packet is too short for it.
std::span<const std::uint8_t> sectionStart(std::span<const std::uint8_t> payload)
{
    if (payload.empty() || std::size_t{payload[0]} + 1 > payload.size())
        return {};
    return payload.subspan(std::size_t{payload[0]} + 1);
}

// The section body up to its CRC, bounded by the packet; empty when malformed.
std::span<const std::uint8_t> sectionBody(std::span<const std::uint8_t> section, std::uint8_t tableId,
                                          std::size_t headerSize)
{
    if (section.size() < 3 || section[0] != tableId)
        return {};
    // section_length counts the bytes after byte 2, so the section ends at 3 + length, clipped to
    // this packet; a section continued in later packets is read only in part.
    const std::size_t sectionLength = std::size_t(section[1] & 0x0F) << 8 | section[2];
    const std::size_t end = std::min(section.size(), 3 + sectionLength);
    // The table's fixed header and the CRC must both fit. The CRC is cut off and not checked.
    if (end < headerSize + kSectionCrcSize)
        return {};
    return section.subspan(0, end - kSectionCrcSize);
}

}  // namespace

std::vector<Id3Tag> MpegTsId3Reader::feed(std::span<const std::uint8_t> bytes)
{
    std::vector<Id3Tag> tags;
    std::size_t offset = 0;
    // A packet split across calls is finished first from the start of the new bytes.
    if (!pending_.empty()) {
        const std::size_t missing = kPacketSize - pending_.size();
        const std::size_t taken = std::min(missing, bytes.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(taken));
        offset = taken;
        if (pending_.size() < kPacketSize)
            return tags;
        // pending_ is cleared after the move so the next call starts with no carried packet.
        const auto packet = std::move(pending_);
        pending_.clear();
        readPacket(packet, tags);
    }
    while (offset < bytes.size()) {
        // Bytes are skipped one at a time until a sync byte, and packets are then read from there.
        if (bytes[offset] != kSyncByte) {
            // Lost sync: skip to the next sync byte.
            ++offset;
            continue;
        }
        // A short remainder is kept whole for the next feed or dropped by finish.
        if (bytes.size() - offset < kPacketSize) {
            pending_.assign(bytes.begin() + std::ptrdiff_t(offset), bytes.end());
            break;
        }
        readPacket(bytes.subspan(offset, kPacketSize), tags);
        offset += kPacketSize;
    }
    return tags;
}

std::vector<Id3Tag> MpegTsId3Reader::finish()
{
    std::vector<Id3Tag> tags;
    pending_.clear();
    std::vector<std::uint16_t> open;
    // The PIDs are copied first, because completePes erases entries from assemblies_.
    for (const auto& [pid, assembly] : assemblies_)
        open.push_back(pid);
    for (const std::uint16_t pid : open)
        completePes(pid, tags);
    return tags;
}

void MpegTsId3Reader::readPacket(std::span<const std::uint8_t> packet, std::vector<Id3Tag>& tags)
{
    // Bit 0x40 of byte 1 marks a packet whose payload starts a new section or PES packet.
    const bool startsUnit = (packet[1] & 0x40) != 0;
    const std::uint16_t pid = pidOf(packet);
    // Bit 0x01 of adaptation_field_control means a payload is present and 0x02 an adaptation
    // field. That field's length is in byte 4, plus the length byte itself: length 7 puts the
    // payload at 12.
    const std::uint8_t adaptationFieldControl = (packet[3] >> 4) & 0x03;
    if ((adaptationFieldControl & 0x01) == 0)
        return;  // no payload
    std::size_t payloadStart = 4;
    if ((adaptationFieldControl & 0x02) != 0)
        payloadStart += 1 + std::size_t{packet[4]};
    // An adaptation field that fills the packet leaves no payload.
    if (payloadStart >= kPacketSize)
        return;
    const auto payload = packet.subspan(payloadStart);

    if (pid == kProgramAssociationPid) {
        // Only a starting packet carries the pointer field, so a table continued in later packets
        // is not followed.
        if (startsUnit)
            readProgramAssociation(sectionStart(payload));
        return;
    }
    if (programMapPid_ && pid == *programMapPid_) {
        if (startsUnit)
            readProgramMap(sectionStart(payload));
        return;
    }
    if (!metadataPids_.contains(pid))
        return;

    // A new unit closes whatever was gathered for this PID before it.
    if (startsUnit) {
        completePes(pid, tags);
        assemblies_[pid] = PesAssembly{};
    }
    const auto found = assemblies_.find(pid);
    if (found == assemblies_.end())
        return;  // joined in the middle of a packet
    PesAssembly& assembly = found->second;
    // An oversized packet is skipped until the next unit start replaces it.
    if (assembly.isTooLarge)
        return;
    // The bytes are released at once, and the rest of this unit is ignored rather than buffered.
    if (assembly.bytes.size() + payload.size() > kMaximumMetadataPacketBytes) {
        assembly.isTooLarge = true;
        assembly.bytes.clear();
        assembly.bytes.shrink_to_fit();
        return;
    }
    assembly.bytes.insert(assembly.bytes.end(), payload.begin(), payload.end());
    // A packet with a length is complete as soon as all of it is here.
    if (assembly.bytes.size() >= kPesFixedHeaderSize) {
        // PES_packet_length counts the bytes after the six-byte fixed header. Example: 00 20
        // completes the packet at 38 bytes, and the resize drops any trailing bytes of the last
        // transport packet. A length of 0 waits for the next unit start or for finish.
        const std::size_t length = std::size_t{assembly.bytes[4]} << 8 | assembly.bytes[5];
        if (length != 0 && assembly.bytes.size() >= kPesFixedHeaderSize + length) {
            assembly.bytes.resize(kPesFixedHeaderSize + length);
            completePes(pid, tags);
        }
    }
}

void MpegTsId3Reader::readProgramAssociation(std::span<const std::uint8_t> section)
{
    constexpr std::size_t kHeaderSize = 8;
    const auto body = sectionBody(section, kProgramAssociationTableId, kHeaderSize);
    // Entries of four bytes follow the eight-byte header: the program number, then a 13-bit PID.
    // Only the first nonzero program is used.
    for (std::size_t entry = kHeaderSize; entry + 4 <= body.size(); entry += 4) {
        const std::uint16_t programNumber = std::uint16_t(body[entry] << 8 | body[entry + 1]);
        if (programNumber == 0)
            continue;  // the network information table
        programMapPid_ = std::uint16_t((body[entry + 2] & 0x1F) << 8 | body[entry + 3]);
        return;
    }
}

void MpegTsId3Reader::readProgramMap(std::span<const std::uint8_t> section)
{
    constexpr std::size_t kHeaderSize = 12;
    const auto body = sectionBody(section, kProgramMapTableId, kHeaderSize);
    if (body.empty())
        return;
    // program_info_length skips the program descriptors. Each stream entry is then five bytes plus
    // its own ES_info_length.
    const std::size_t programInfoLength = std::size_t(body[10] & 0x0F) << 8 | body[11];
    // Each new map replaces the set of metadata PIDs; it is not merged into the old one.
    metadataPids_.clear();
    for (std::size_t entry = kHeaderSize + programInfoLength; entry + 5 <= body.size();) {
        const std::uint8_t streamType = body[entry];
        const std::uint16_t pid = std::uint16_t((body[entry + 1] & 0x1F) << 8 | body[entry + 2]);
        const std::size_t infoLength = std::size_t(body[entry + 3] & 0x0F) << 8 | body[entry + 4];
        if (streamType == kMetadataStreamType)
            metadataPids_.insert(pid);
        entry += 5 + infoLength;
    }
}

void MpegTsId3Reader::completePes(std::uint16_t pid, std::vector<Id3Tag>& tags)
{
    const auto found = assemblies_.find(pid);
    if (found == assemblies_.end())
        return;
    // An oversized packet yields no tag, but its entry is still erased.
    if (!found->second.isTooLarge) {
        if (auto tag = id3TagFromPesPacket(found->second.bytes))
            tags.push_back(std::move(*tag));
    }
    assemblies_.erase(found);
}

std::optional<Id3Tag> id3TagFromPesPacket(std::span<const std::uint8_t> pes)
{
    // A PES packet must begin with the start code prefix 00 00 01.
    if (pes.size() < kPesFixedHeaderSize || pes[0] != 0x00 || pes[1] != 0x00 || pes[2] != 0x01)
        return std::nullopt;
    const std::uint8_t streamId = pes[3];
    std::size_t payloadStart = kPesFixedHeaderSize;
    if (std::find(std::begin(kStreamIdsWithoutOptionalHeader), std::end(kStreamIdsWithoutOptionalHeader), streamId) ==
        std::end(kStreamIdsWithoutOptionalHeader)) {
        if (pes.size() < kPesFixedHeaderSize + kPesOptionalHeaderSize)
            return std::nullopt;
        // The optional header is three bytes, the last giving how many header bytes follow: pes[8]
        // = 5 puts the payload at 6 + 3 + 5 = 14.
        payloadStart += kPesOptionalHeaderSize + std::size_t{pes[8]};
    }
    // At least three payload bytes are needed to test for "ID3".
    if (payloadStart + 3 > pes.size())
        return std::nullopt;
    const auto payload = pes.subspan(payloadStart);
    if (payload[0] != 'I' || payload[1] != 'D' || payload[2] != '3')
        return std::nullopt;
    // The tag runs to the end of the PES payload, including any bytes after it.
    return Id3Tag(payload.begin(), payload.end());
}

}  // namespace tovalune
