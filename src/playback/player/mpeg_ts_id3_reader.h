#pragma once

// Finds the ID3 tags of HLS timed metadata in an MPEG transport stream segment: the
// program map names the metadata streams (stream type 0x15), whose PES packets each
// carry one ID3 tag. Bytes may arrive in pieces of any size. One reader per segment;
// not thread-safe.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace tovalune {

using Id3Tag = std::vector<std::uint8_t>;

class MpegTsId3Reader {
public:
    // The tags whose PES packets the bytes completed, in stream order.
    std::vector<Id3Tag> feed(std::span<const std::uint8_t> bytes);
    // The end of the segment: a PES packet still open is complete.
    std::vector<Id3Tag> finish();

    static constexpr std::size_t kPacketSize = 188;
    // A metadata PES packet larger than this is skipped: song tags are a few hundred
    // bytes, and even one with cover art stays well below it.
    static constexpr std::size_t kMaximumMetadataPacketBytes = 2'000'000;

private:
    struct PesAssembly {
        std::vector<std::uint8_t> bytes;
        bool isTooLarge = false;
    };

    void readPacket(std::span<const std::uint8_t> packet, std::vector<Id3Tag>& tags);
    void readProgramAssociation(std::span<const std::uint8_t> section);
    void readProgramMap(std::span<const std::uint8_t> section);
    void completePes(std::uint16_t pid, std::vector<Id3Tag>& tags);

    std::vector<std::uint8_t> pending_;  // an incomplete packet from the last feed
    std::optional<std::uint16_t> programMapPid_;
    std::set<std::uint16_t> metadataPids_;
    std::map<std::uint16_t, PesAssembly> assemblies_;
};

// The ID3 tag a PES packet carries, or none when its payload is no ID3 tag.
std::optional<Id3Tag> id3TagFromPesPacket(std::span<const std::uint8_t> pes);

}  // namespace tovalune
