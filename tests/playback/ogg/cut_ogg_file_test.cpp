/*
 * Tests endCutOggFile, which takes an open descriptor of an Ogg recording that may have been cut
 * off and rewrites its tail. When it ends a file, the file stops at its last whole page that ends
 * a packet, with that page flagged last. The result is either a CutOggFileEnding, with an outcome
 * and the number of bytes taken off, or an errno value. Helpers build pages, write bytes to a
 * temporary file, end it through a descriptor opened as a leftover is, and read the result back.
 * The table test compares outcome and bytes, and for unchained files also checks that
 * recordedOggFileIsComplete agrees. Other tests cover playback of a cut chain, hard-linked and
 * foreign-owned files, a stop request, and a read-only descriptor.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <variant>

#include "playback/ogg/cut_ogg_file.h"
#include "playback/ogg/recorded_ogg_file.h"
#include "support/gst_ogg_media.h"
#include "support/gst_played_frames.h"
#include "support/ogg_false_page_starts.h"
#include "support/ogg_test_streams.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

using Outcome = CutOggFileEnding::Outcome;
using ogg_layout::continuedPacketFlag;
using ogg_layout::lastPageFlag;
using test::concat;

// The body length is the sum of the lacing values: {100, 255} gives 355 bytes. A final lacing
// value of 255 means the packet goes on to the next page, so that page ends one packet and begins
// another. The 7 matches the test stream's serial, so these pages continue that stream.
OggBytes page(std::uint8_t flags, std::uint64_t granule, std::uint32_t sequence, const OggBytes& lacing) {
    std::size_t bodySize = 0;
    for (const std::uint8_t value : lacing) {
        bodySize += value;
    }
    return test::oggPageBytes(flags, granule, 7, sequence, lacing, OggBytes(bodySize, 0x5A));
}

// The page flagged as the last of its stream.
OggBytes asLastPage(OggBytes page) {
    // The CRC covers the header, so setting the flag without recomputing the CRC would make the
    // page read as damaged.
    page[ogg_layout::headerTypeOffset] |= lastPageFlag;
    storeOggPageCRC(page);
    return page;
}

OggBytes withByteFlipped(OggBytes bytes, std::size_t offset) {
    // XOR with 0xFF always changes the byte, so the page's CRC no longer matches.
    bytes[offset] ^= 0xFF;
    return bytes;
}

void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // The stream is a temporary object, so the file is flushed and closed when this statement
    // ends, before anything reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

OggBytes readBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return OggBytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Ends the file at `path`, opened as a leftover is.
std::variant<CutOggFileEnding, int> endNamed(const std::filesystem::path& path,
                                              const std::function<bool()>& shouldStop = {}) {
    // O_NOFOLLOW makes the open fail if the last path component is a symlink; that case returns
    // errno and the file is never ended. Read and write access are both needed because ending a
    // file truncates and rewrites it.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const auto ending = endCutOggFile(fd, shouldStop);
    ::close(fd);
    return ending;
}

Outcome outcomeOf(const std::variant<CutOggFileEnding, int>& ending) {
    // On an errno result the test records a failure and still returns an Outcome, so callers can
    // carry on comparing.
    EXPECT_TRUE(std::holds_alternative<CutOggFileEnding>(ending)) << "error " << std::get<int>(ending);
    return std::holds_alternative<CutOggFileEnding>(ending) ? std::get<CutOggFileEnding>(ending).outcome
                                                           : Outcome::unchanged;
}

struct Ended {
    std::variant<CutOggFileEnding, int> ending;
    OggBytes bytes;
};

// Ends the bytes as a file. A file made or left whole must read back as one complete stream,
// unless it chains streams.
Ended endFile(const OggBytes& bytes, bool chained) {
    const test::TempDir directory("tovalune-cut-ogg");
    const auto path = directory.file("cut.opus");
    writeBytes(path, bytes);
    Ended ended{endNamed(path), readBytes(path)};
    // Only ended and unchanged mean that a whole stream should remain; damagedInside and
    // noWholePage leave the file as it was, and completeness must then be false.
    const bool wholeStream = std::holds_alternative<CutOggFileEnding>(ended.ending) &&
                             (std::get<CutOggFileEnding>(ended.ending).outcome == Outcome::ended ||
                              std::get<CutOggFileEnding>(ended.ending).outcome == Outcome::unchanged);
    if (!chained) {
        EXPECT_EQ(recordedOggFileIsComplete(path, OggStreamCodec::opus), wholeStream);
    }
    return ended;
}

TEST(CutOggFile, EndsTheStreamAfterItsLastWholePageThatEndsAPacket) {
    test::OpusTestStream stream(7);
    const OggBytes headers = stream.headerPages();
    const OggBytes audio = stream.audioPages(2);
    // A page that ends a packet and begins one that goes on past it, then a page of that
    // packet alone (no packet ends on it: no granule).
    const OggBytes endsAndBegins = page(0, 2880, 4, {100, 255});
    // Sequence numbers 4 and 5 continue the stream's own pages, so only the faults each case adds
    // break the page order.
    const OggBytes goesOn = page(continuedPacketFlag, ogg_layout::noGranule, 5, {255});
    // The same page with its unfinished 255-byte segment taken off and the last flag set: lacing
    // {100}. This is what endsAndBegins should become.
    const OggBytes endsAndBeginsAsLast = page(lastPageFlag, 2880, 4, {100});
    const OggBytes whole = concat({headers, audio});
    // Taking the back half as the last audio page relies on the two audio pages being the same
    // size.
    const OggBytes lastAudio = OggBytes(audio.end() - static_cast<long>(audio.size() / 2), audio.end());
    // whole with its last audio page flagged last: the expected result whenever the cut falls
    // after that page.
    const OggBytes wholeEnded =
        concat({headers, OggBytes(audio.begin(), audio.end() - static_cast<long>(lastAudio.size())),
                asLastPage(lastAudio)});
    // Byte 40 is past the 27-byte header and the two lacing bytes, so it lies in the body and
    // breaks only the CRC.
    const OggBytes damaged = concat({whole, withByteFlipped(endsAndBegins, 40)});
    // Damage, or a lost page, with the stream going on after it.
    const OggBytes damagedInside = concat({damaged, endsAndBeginsAsLast});
    // The first audio page is left out, so the sequence jumps from the header pages to the second
    // audio page before a valid last page.
    const OggBytes lostPage = concat({headers, OggBytes(audio.begin() + static_cast<long>(lastAudio.size()), audio.end()),
                                      endsAndBeginsAsLast});
    // Headers of long pages of the stream that are not there, one every few bytes.
    const OggBytes falseStarts = test::oggFalsePageStarts(64 * 1024, 7, 100);
    // A second stream chained after the first one's end.
    test::OpusTestStream next(9);
    const OggBytes nextHeaders = next.headerPages();
    const OggBytes nextAudio = next.audioPage();
    const OggBytes nextLastAudio = next.audioPage();
    // A complete chain: the first stream ended, then a second stream ended in turn.
    const OggBytes wholeChain = concat({wholeEnded, nextHeaders, nextAudio, asLastPage(nextLastAudio)});

    // Worked counts: cutting the unfinished packet removes the 255-byte segment and its lacing
    // byte (endsAndBegins.size() - endsAndBeginsAsLast.size()), the whole continuation page and 10
    // trailing zeros. In a chain torn 30 bytes into its last page, those 30 bytes go and nextAudio
    // becomes the last page. When the second stream has no whole audio page, its headers go too.
    // When the first stream never ended, the following first page is treated as trailing bytes.
    const struct {
        const char* name;
        OggBytes file;
        CutOggFileEnding ending;
        OggBytes after;
        bool chained = false;
    } cases[] = {
        {"cut after a whole page", whole, {Outcome::ended, 0}, wholeEnded},
        {"cut inside a page", concat({whole, OggBytes(endsAndBegins.begin(), endsAndBegins.begin() + 30)}),
         {Outcome::ended, 30}, wholeEnded},
        {"the unfinished packet is taken off the last page",
         concat({whole, endsAndBegins, goesOn, OggBytes(10, 0)}),
         {Outcome::ended, endsAndBegins.size() - endsAndBeginsAsLast.size() + goesOn.size() + 10},
         concat({whole, endsAndBeginsAsLast})},
        {"a damaged last page ends the chain", damaged, {Outcome::ended, endsAndBegins.size()}, wholeEnded},
        {"damage inside is left as it is", damagedInside, {Outcome::damagedInside, 0}, damagedInside},
        {"a lost page inside is left as it is", lostPage, {Outcome::damagedInside, 0}, lostPage},
        {"false page starts after the damage are dropped", concat({damaged, falseStarts}),
         {Outcome::ended, endsAndBegins.size() + falseStarts.size()}, wholeEnded},
        {"a page behind false page starts that run past the end shows damage inside",
         concat({damaged, falseStarts, endsAndBeginsAsLast}), {Outcome::damagedInside, 0},
         concat({damaged, falseStarts, endsAndBeginsAsLast})},
        {"already ended", concat({whole, endsAndBeginsAsLast}), {Outcome::unchanged, 0},
         concat({whole, endsAndBeginsAsLast})},
        {"bytes after the end are dropped", concat({whole, endsAndBeginsAsLast, OggBytes(7, 1)}),
         {Outcome::ended, 7}, concat({whole, endsAndBeginsAsLast})},
        {"torn first page", OggBytes(headers.begin(), headers.begin() + 20), {Outcome::noWholePage, 0},
         OggBytes(headers.begin(), headers.begin() + 20)},
        {"not Ogg", OggBytes(4096, 0x5A), {Outcome::noWholePage, 0}, OggBytes(4096, 0x5A)},
        {"a chain is ended in its last stream",
         concat({wholeEnded, nextHeaders, nextAudio, OggBytes(nextLastAudio.begin(), nextLastAudio.begin() + 30)}),
         {Outcome::ended, 30}, concat({wholeEnded, nextHeaders, asLastPage(nextAudio)}), true},
        {"a whole chain is left as it is", wholeChain, {Outcome::unchanged, 0}, wholeChain, true},
        {"a last stream without audio is dropped whole",
         concat({wholeEnded, nextHeaders, OggBytes(nextAudio.begin(), nextAudio.begin() + 30)}),
         {Outcome::ended, nextHeaders.size() + 30}, wholeEnded},
        {"damage inside the last stream is left as it is",
         concat({wholeEnded, nextHeaders, withByteFlipped(nextAudio, 40), asLastPage(nextLastAudio)}),
         {Outcome::damagedInside, 0},
         concat({wholeEnded, nextHeaders, withByteFlipped(nextAudio, 40), asLastPage(nextLastAudio)}), true},
        {"a first page after a stream that has not ended chains nothing", concat({whole, nextHeaders, nextAudio}),
         {Outcome::ended, nextHeaders.size() + nextAudio.size()}, wholeEnded},
    };
    // Each case writes its own temporary file, so the cases cannot affect one another.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Ended ended = endFile(row.file, row.chained);
        ASSERT_TRUE(std::holds_alternative<CutOggFileEnding>(ended.ending));
        EXPECT_EQ(std::get<CutOggFileEnding>(ended.ending), row.ending);
        EXPECT_EQ(ended.bytes, row.after);
    }
}

TEST(CutOggFile, AChainedRecordingCutInItsSecondStreamKeepsTheAudioOfBoth) {
    const OggBytes first = test::encodeOggTone(OggStreamCodec::opus, 100, 440);
    const OggBytes second = test::encodeOggTone(OggStreamCodec::opus, 150, 660);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // The second stream's pages up to the cut, two thirds into it.
    const std::size_t cutAt = second.size() * 2 / 3;
    std::vector<OggPage> kept;
    std::size_t pageEnd = 0;
    for (OggPage& page : test::parsePages(second)) {
        pageEnd += page.data().size();
        if (pageEnd > cutAt) {
            break;
        }
        kept.push_back(std::move(page));
    }
    // At least four kept pages, with the last one carrying a granule, make sure the last two kept
    // pages give a usable one-page granule step.
    ASSERT_GE(kept.size(), 4u);
    ASSERT_NE(kept.back().granulePosition(), ogg_layout::noGranule);

    const test::TempDir directory("tovalune-cut-ogg");
    const auto chain = directory.file("chain.opus");
    const auto firstAlone = directory.file("first.opus");
    const auto secondAlone = directory.file("second.opus");
    // The chain is the whole first recording followed by the second one cut mid-page.
    writeBytes(chain, concat({first, std::span(second).first(cutAt)}));
    writeBytes(firstAlone, first);
    writeBytes(secondAlone, second);
    EXPECT_EQ(outcomeOf(endNamed(chain)), Outcome::ended);

    // A player plays both streams, the second up to its last whole page, within one page's audio.
    const auto chainFrames = test::playedSampleFrames(chain);
    const auto firstFrames = test::playedSampleFrames(firstAlone);
    const auto secondFrames = test::playedSampleFrames(secondAlone);
    ASSERT_TRUE(chainFrames && firstFrames && secondFrames);
    // The second stream's final granule minus the frames a player produces from it alone gives
    // what the granules count beyond playback. Example: a final granule of 10,300 with 10,000
    // frames played gives 300.
    const std::uint64_t decoderOffset = test::parsePages(second).back().granulePosition() - *secondFrames;
    // Expected length: all frames of the first stream plus the second up to its last kept granule,
    // less that offset. With 4,800 first frames, a last kept granule of 6,000 and an offset of
    // 300, that is 10,500.
    const auto expected = static_cast<double>(*firstFrames + kept.back().granulePosition() - decoderOffset);
    const auto onePage =
        static_cast<double>(kept.back().granulePosition() - kept[kept.size() - 2].granulePosition());
    // The tolerance is the granule step between the last two kept pages, about one page of audio.
    EXPECT_NEAR(static_cast<double>(*chainFrames), expected, onePage);
}

TEST(CutOggFile, WritesNothingIntoAFileWithAnotherNameOrOwner) {
    test::OpusTestStream stream(7);
    // Cut inside a page: a file of its own would be ended.
    const OggBytes cut = concat({stream.headerPages(), stream.audioPages(2), OggBytes(30, 0x4F)});
    const test::TempDir directory("tovalune-cut-ogg");
    const auto elsewhere = directory.file("elsewhere.opus");
    const auto linked = directory.file("leftovers/cut.opus");
    std::filesystem::create_directory(linked.parent_path());
    writeBytes(elsewhere, cut);
    // The file now has a second name; ending it through either name must change neither.
    std::filesystem::create_hard_link(elsewhere, linked);
    EXPECT_EQ(outcomeOf(endNamed(linked)), Outcome::notRewritable);
    EXPECT_EQ(readBytes(elsewhere), cut);
    EXPECT_EQ(readBytes(linked), cut);

    // Only root can chown to another user, so the rest of this test is skipped otherwise.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    constexpr uid_t otherUser = 65534;
    const auto foreign = directory.file("foreign.opus");
    writeBytes(foreign, cut);
    // The file's owner now differs from the user running the test.
    ASSERT_EQ(::chown(foreign.c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(outcomeOf(endNamed(foreign)), Outcome::notRewritable);
    EXPECT_EQ(readBytes(foreign), cut);
}

TEST(CutOggFile, AStopRequestEndsTheReadingAtOnceWithNothingWritten) {
    test::OpusTestStream stream(7);
    // Tens of megabytes of pages, cut inside the last one: read to its end, it would be ended.
    constexpr std::size_t leastSize = 24 * 1024 * 1024;
    OggBytes bytes = stream.headerPages();
    while (bytes.size() < leastSize) {
        const OggBytes next = stream.audioPage(60'000);
        bytes.insert(bytes.end(), next.begin(), next.end());
    }
    // Dropping the last 10 bytes cuts the final page, so a read that finished would end the file
    // and change it.
    bytes.erase(bytes.end() - 10, bytes.end());
    const test::TempDir directory("tovalune-cut-ogg");
    const auto path = directory.file("cut.opus");
    writeBytes(path, bytes);
    int asked = 0;
    // shouldStop answers false on the first call and true from the second. At most three calls
    // show that reading ends soon after the request, and the unchanged bytes show that nothing was
    // written.
    EXPECT_EQ(outcomeOf(endNamed(path, [&asked] { return ++asked > 1; })), Outcome::stopped);
    EXPECT_LE(asked, 3);
    EXPECT_EQ(readBytes(path), bytes);
}

TEST(CutOggFile, AFileThatCannotBeWrittenIsReportedNotChanged) {
    const test::TempDir directory("tovalune-cut-ogg");
    const auto path = directory.file("cut.opus");
    test::OpusTestStream stream(7);
    const OggBytes bytes = concat({stream.headerPages(), stream.audioPages(2)});
    writeBytes(path, bytes);
    // A read-only descriptor passes the read but the rewrite fails; the errno from that write
    // comes back instead of an outcome.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto ending = endCutOggFile(fd);
    ::close(fd);
    ASSERT_TRUE(std::holds_alternative<int>(ending));
    EXPECT_EQ(std::get<int>(ending), EBADF);
    // The size is unchanged, so the failed write did not truncate the file either.
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
}

}  // namespace
}  // namespace tovalune
