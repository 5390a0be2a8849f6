/*
 * Checks recordedOggFileIsComplete against Ogg files built page by page and written to a temporary
 * directory. recordingOf turns a list of RecordingPage descriptions into bytes, writeFile puts
 * them on disk, and each test compares the verdict for a given codec with the expected one. The
 * cases cover page flags, serials, sequence numbers, stray bytes before and after the pages,
 * damage and truncation, files larger than one read, and a stop callback that can end the check
 * early.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/ogg_test_streams.h"
#include "playback/ogg/recorded_ogg_file.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

using test::concat;
using test::oggPageWithPackets;
using ogg_layout::firstPageFlag;
using ogg_layout::lastPageFlag;

// Every call writes the same file name with truncation, so a test loop reuses one file and each
// case sees only its own bytes.
std::filesystem::path writeFile(const test::TempDir& directory, std::span<const std::uint8_t> bytes) {
    const auto path = directory.file("recording.ogg");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A minimal Opus recording: two header pages and audio pages of one packet each.
struct RecordingPage {
    std::uint8_t flags = 0;
    // Serial 7 by default, so a page that sets 8 breaks the single-stream rule that the "two
    // serials" case checks.
    std::uint32_t serial = 7;
    std::uint32_t sequence = 0;
    // False makes the page carry the next header packet instead of audio.
    bool audio = true;
};

OggBytes recordingOf(const std::vector<RecordingPage>& pages) {
    OggBytes file;
    // Counts header pages so far: the first non-audio page gets the first Opus header packet and
    // the second gets the next one.
    std::size_t header = 0;
    for (const RecordingPage& page : pages) {
        OggBytes packet = page.audio ? OggBytes(50, 0x33) : test::headerPackets(OggStreamCodec::opus)[header++];
        // Header pages carry granule 0 and each audio page carries 960, whatever its position.
        const std::uint64_t granule = page.audio ? 960 : 0;
        const OggBytes bytes = oggPageWithPackets(page.flags, granule, page.serial, page.sequence, {packet});
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

TEST(RecordedOggFile, JudgesTheStructureOfARecording) {
    // head and tags are the two well-formed header pages shared by most cases; only head has the
    // first-page flag.
    const RecordingPage head{.flags = firstPageFlag, .sequence = 0, .audio = false};
    const RecordingPage tags{.sequence = 1, .audio = false};
    const struct {
        const char* name;
        std::vector<RecordingPage> pages;
        bool complete;
    } cases[] = {
        {"complete", {head, tags, {.flags = lastPageFlag, .sequence = 2}}, true},
        {"two audio pages", {head, tags, {.sequence = 2}, {.flags = lastPageFlag, .sequence = 3}}, true},
        {"last page without end flag", {head, tags, {.sequence = 2}}, false},
        {"first page without start flag",
         {{.sequence = 0, .audio = false}, tags, {.flags = lastPageFlag, .sequence = 2}},
         false},
        {"two serials", {head, tags, {.flags = lastPageFlag, .serial = 8, .sequence = 2}}, false},
        {"skipped sequence number", {head, tags, {.flags = lastPageFlag, .sequence = 3}}, false},
        {"only the headers", {head, {.flags = lastPageFlag, .sequence = 1, .audio = false}}, false},
        {"no pages", {}, false},
    };
    const test::TempDir directory("tovalune-ogg-file");
    for (const auto& testCase : cases) {
        const auto path = writeFile(directory, recordingOf(testCase.pages));
        EXPECT_EQ(recordedOggFileIsComplete(path, OggStreamCodec::opus), testCase.complete) << testCase.name;
    }
    // The well-formed Opus recording, checked as Vorbis, is expected to fail, so the codec passed
    // in is part of the verdict.
    const auto complete = writeFile(directory, recordingOf(cases[0].pages));
    EXPECT_FALSE(recordedOggFileIsComplete(complete, OggStreamCodec::vorbis));
    // A file that does not exist is judged incomplete.
    EXPECT_FALSE(recordedOggFileIsComplete(directory.file("missing.ogg"), OggStreamCodec::opus));
}

TEST(RecordedOggFile, FailsOnDamageAndJudgesTrailingBytes) {
    const OggBytes file = recordingOf({{.flags = firstPageFlag, .sequence = 0, .audio = false},
                                       {.sequence = 1, .audio = false},
                                       {.flags = lastPageFlag, .sequence = 2}});
    const std::span<const std::uint8_t> whole(file);
    const OggBytes junk{'x', 'y', 'z', 'w', 'v'};
    OggBytes damaged = file;
    // Flips one bit near the end of the file.
    damaged[damaged.size() - 60] ^= 0x10;
    // Up to three stray bytes, or the start of another page, after the last page still count as
    // complete; five stray bytes, junk in front, damage or a cut do not.
    const struct {
        const char* name;
        OggBytes bytes;
        bool complete;
    } cases[] = {
        {"three stray bytes", concat({whole, std::span(junk).first(3)}), true},
        {"start of another page", concat({whole, std::span(file).first(20)}), true},
        {"five stray bytes", concat({whole, junk}), false},
        {"junk before the first page", concat({junk, whole}), false},
        {"damaged page", damaged, false},
        {"cut inside the last page", OggBytes(file.begin(), file.end() - 10), false},
    };
    const test::TempDir directory("tovalune-ogg-file");
    for (const auto& testCase : cases) {
        EXPECT_EQ(recordedOggFileIsComplete(writeFile(directory, testCase.bytes), OggStreamCodec::opus),
                  testCase.complete)
            << testCase.name;
    }
}

// Header pages, then 300 pages of large packets: the file spans several 64 KiB reads and
// pages straddle the read boundaries.
OggBytes recordingOfSeveralReads() {
    // The same two header pages as the other tests; audio pages with 1,000-byte packets follow.
    OggBytes file = recordingOf(
        {{.flags = firstPageFlag, .sequence = 0, .audio = false}, {.sequence = 1, .audio = false}});
    for (std::uint32_t sequence = 2; sequence < 302; ++sequence) {
        // Only the final page, sequence 301, carries the end flag, which gives 300 audio pages
        // after sequences 0 and 1.
        const std::uint8_t flags = sequence == 301 ? lastPageFlag : 0;
        // The granule grows with the sequence number: page 2 ends at 1,920 and page 301 at
        // 288,960.
        const OggBytes page = oggPageWithPackets(flags, sequence * 960, 7, sequence, {OggBytes(1'000, 0x44)});
        file.insert(file.end(), page.begin(), page.end());
    }
    return file;
}

TEST(RecordedOggFile, ReadsAFileLargerThanOneReadChunk) {
    const OggBytes file = recordingOfSeveralReads();
    // More than 262,144 bytes means at least five 64 KiB reads, which the stop-request test relies
    // on.
    ASSERT_GT(file.size(), 4u * 65'536);
    const test::TempDir directory("tovalune-ogg-file");
    EXPECT_TRUE(recordedOggFileIsComplete(writeFile(directory, file), OggStreamCodec::opus));
}

// A program that quits must not wait for a long file to be read to its end.
TEST(RecordedOggFile, AStopRequestIsAskedAtEveryReadAndEndsTheCheck) {
    const test::TempDir directory("tovalune-ogg-file");
    const auto path = writeFile(directory, recordingOfSeveralReads());
    int asked = 0;
    // A callback that never asks to stop lets the check read to the end and give its normal
    // verdict.
    EXPECT_TRUE(recordedOggFileIsComplete(path, OggStreamCodec::opus, [&asked] {
        ++asked;
        return false;
    }));
    EXPECT_GE(asked, 5) << "once for each of the reads";

    asked = 0;
    // Returns true on its second call, so the check stops at the second ask and reports
    // incomplete.
    EXPECT_FALSE(recordedOggFileIsComplete(path, OggStreamCodec::opus, [&asked] { return ++asked == 2; }))
        << "a file not read to its end is not known to be complete";
    EXPECT_EQ(asked, 2) << "nothing more is read once it says stop";
}

}  // namespace
}  // namespace tovalune
