#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <variant>

#include "playback/ogg/cut_ogg_file.h"
#include "playback/ogg/recorded_ogg_file.h"
#include "support/ogg_test_streams.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

using Outcome = CutOggFileEnding::Outcome;
using ogg_layout::continuedPacketFlag;
using ogg_layout::lastPageFlag;
using test::concat;

OggBytes page(std::uint8_t flags, std::uint64_t granule, std::uint32_t sequence, const OggBytes& lacing) {
    std::size_t bodySize = 0;
    for (const std::uint8_t value : lacing) {
        bodySize += value;
    }
    return test::oggPageBytes(flags, granule, 7, sequence, lacing, OggBytes(bodySize, 0x5A));
}

struct Ended {
    std::variant<CutOggFileEnding, int> ending;
    OggBytes bytes;
};

Ended endFile(const OggBytes& bytes) {
    const test::TempDir directory("tovalune-cut-ogg");
    const auto path = directory.file("cut.opus");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    Ended ended{endCutOggFile(fd), {}};
    ::close(fd);
    std::ifstream stream(path, std::ios::binary);
    ended.bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    const bool wholeStream = std::holds_alternative<CutOggFileEnding>(ended.ending) &&
                             (std::get<CutOggFileEnding>(ended.ending).outcome == Outcome::ended ||
                              std::get<CutOggFileEnding>(ended.ending).outcome == Outcome::unchanged);
    EXPECT_EQ(recordedOggFileIsComplete(path, OggStreamCodec::opus), wholeStream);
    return ended;
}

TEST(CutOggFile, EndsTheStreamAfterItsLastWholePageThatEndsAPacket) {
    test::OpusTestStream stream(7);
    const OggBytes headers = stream.headerPages();
    const OggBytes audio = stream.audioPages(2);
    // A page that ends a packet and begins one that goes on past it, then a page of that
    // packet alone (no packet ends on it: no granule).
    const OggBytes endsAndBegins = page(0, 2880, 4, {100, 255});
    const OggBytes goesOn = page(continuedPacketFlag, ogg_layout::noGranule, 5, {255});
    const OggBytes endsAndBeginsAsLast = page(lastPageFlag, 2880, 4, {100});
    const OggBytes whole = concat({headers, audio});
    const OggBytes lastAudio = OggBytes(audio.end() - static_cast<long>(audio.size() / 2), audio.end());
    OggBytes lastAudioEnding = lastAudio;
    lastAudioEnding[ogg_layout::headerTypeOffset] |= lastPageFlag;
    storeOggPageCRC(lastAudioEnding);
    OggBytes damaged = concat({whole, endsAndBegins});
    damaged[whole.size() + 40] ^= 0xFF;
    // Damage, or a lost page, with the stream going on after it.
    OggBytes damagedInside = concat({whole, endsAndBegins, endsAndBeginsAsLast});
    damagedInside[whole.size() + 40] ^= 0xFF;
    const OggBytes lostPage = concat({headers, OggBytes(audio.begin() + static_cast<long>(lastAudio.size()), audio.end()),
                                      endsAndBeginsAsLast});

    const struct {
        const char* name;
        OggBytes file;
        CutOggFileEnding ending;
        OggBytes after;
    } cases[] = {
        {"cut after a whole page", whole, {Outcome::ended, 0},
         concat({headers, OggBytes(audio.begin(), audio.end() - static_cast<long>(lastAudio.size())),
                 lastAudioEnding})},
        {"cut inside a page", concat({whole, OggBytes(endsAndBegins.begin(), endsAndBegins.begin() + 30)}),
         {Outcome::ended, 30}, {}},
        {"the unfinished packet is taken off the last page",
         concat({whole, endsAndBegins, goesOn, OggBytes(10, 0)}),
         {Outcome::ended, endsAndBegins.size() - endsAndBeginsAsLast.size() + goesOn.size() + 10},
         concat({whole, endsAndBeginsAsLast})},
        {"a damaged last page ends the chain", damaged, {Outcome::ended, endsAndBegins.size()}, {}},
        {"damage inside is left as it is", damagedInside, {Outcome::damagedInside, 0}, damagedInside},
        {"a lost page inside is left as it is", lostPage, {Outcome::damagedInside, 0}, lostPage},
        {"already ended", concat({whole, endsAndBeginsAsLast}), {Outcome::unchanged, 0},
         concat({whole, endsAndBeginsAsLast})},
        {"bytes after the end are dropped", concat({whole, endsAndBeginsAsLast, OggBytes(7, 1)}),
         {Outcome::ended, 7}, concat({whole, endsAndBeginsAsLast})},
        {"torn first page", OggBytes(headers.begin(), headers.begin() + 20), {Outcome::noWholePage, 0},
         OggBytes(headers.begin(), headers.begin() + 20)},
        {"not Ogg", OggBytes(4096, 0x5A), {Outcome::noWholePage, 0}, OggBytes(4096, 0x5A)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Ended ended = endFile(row.file);
        ASSERT_TRUE(std::holds_alternative<CutOggFileEnding>(ended.ending));
        EXPECT_EQ(std::get<CutOggFileEnding>(ended.ending), row.ending);
        if (!row.after.empty()) {
            EXPECT_EQ(ended.bytes, row.after);
        }
    }
}

TEST(CutOggFile, AFileThatCannotBeWrittenIsReportedNotChanged) {
    const test::TempDir directory("tovalune-cut-ogg");
    const auto path = directory.file("cut.opus");
    test::OpusTestStream stream(7);
    const OggBytes bytes = concat({stream.headerPages(), stream.audioPages(2)});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto ending = endCutOggFile(fd);
    ::close(fd);
    ASSERT_TRUE(std::holds_alternative<int>(ending));
    EXPECT_EQ(std::get<int>(ending), EBADF);
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
}

}  // namespace
}  // namespace tovalune
