/*
 * Tests OggBroadcastRemuxer, which takes a live Ogg stream in arbitrary chunks and selects the
 * first stream whose headers it recognises as Opus or Vorbis. Between startRecording and
 * stopRecording it writes one continuous output stream with its own serial, sequence numbers and
 * boundary flags. RemuxSession feeds chunks through process and appends every output byte from
 * start, feed and stop to one file, which the tests parse back into pages. The cases cover codec
 * detection, rebasing of granules onto the pre-skip, reconnects through reset, chained streams,
 * the stream table, damaged or oversized input, and misuse errors.
 */
#include <gtest/gtest.h>

#include "support/ogg_test_streams.h"
#include "playback/ogg/ogg_broadcast_remuxer.h"

namespace tovalune {
namespace {

using test::concat;
using test::SyntheticOggStream;
using ogg_layout::continuedPacketFlag;
using ogg_layout::firstPageFlag;
using ogg_layout::lastPageFlag;
using ogg_layout::noGranule;

// Drives a remuxer the way an owner does and keeps the output file.
class RemuxSession {
public:
    // The update is returned so tests can read detectedCodec and failure, while its output bytes
    // always go into the file.
    OggRemuxUpdate feed(std::span<const std::uint8_t> bytes) {
        OggRemuxUpdate update = remuxer.process(bytes);
        file.insert(file.end(), update.output.begin(), update.output.end());
        return update;
    }

    // Feeds bytes that must not fail the output.
    void feedClean(std::span<const std::uint8_t> bytes) {
        const OggRemuxUpdate update = feed(bytes);
        EXPECT_EQ(update.failure, std::nullopt);
    }

    // startRecording's bytes are the header pages that begin the output file.
    void start(OggStreamCodec codec) {
        const OggRemuxResult result = remuxer.startRecording(codec);
        ASSERT_TRUE(result.ok());
        file.insert(file.end(), result.bytes().begin(), result.bytes().end());
    }

    // stopRecording's bytes include the media page the remuxer held back. Holding it back is what
    // lets the final page carry the last-page flag.
    void stop() {
        const OggRemuxResult result = remuxer.stopRecording();
        ASSERT_TRUE(result.ok());
        file.insert(file.end(), result.bytes().begin(), result.bytes().end());
    }

    std::vector<OggPage> pages() const { return test::parsePages(file); }

    // Granules of the output's media pages, after the given number of header pages.
    std::vector<std::uint64_t> mediaGranules(std::size_t headerPages = 2) const {
        // The default of 2 skips the two Opus header pages; Vorbis callers pass 3.
        std::vector<std::uint64_t> granules;
        const auto all = pages();
        for (std::size_t index = headerPages; index < all.size(); ++index) {
            granules.push_back(all[index].granulePosition());
        }
        return granules;
    }

    // The remuxer is public so tests can call reset, startRecording and the accessors directly.
    OggBroadcastRemuxer remuxer;
    OggBytes file;
};

using Granules = std::vector<std::uint64_t>;

// Without the header pages the codec can never be known, so no audio produces output and recording
// cannot start.
TEST(OggBroadcastRemuxer, AStreamJoinedMidwayNeverGetsACodec) {
    SyntheticOggStream stream(10, OggStreamCodec::opus);
    stream.headerPages();  // sent before the tap began
    RemuxSession session;
    for (std::uint64_t granule = 960; granule <= 9600; granule += 960) {
        const OggRemuxUpdate update = session.feed(stream.audioPage(granule));
        EXPECT_EQ(update.detectedCodec, std::nullopt);
        EXPECT_TRUE(update.output.empty());
    }
    EXPECT_EQ(session.remuxer.selectedCodec(), std::nullopt);
    const OggRemuxResult start = session.remuxer.startRecording(OggStreamCodec::opus);
    ASSERT_FALSE(start.ok());
    EXPECT_EQ(start.error(), OggRemuxError::headersUnavailable);
    EXPECT_EQ(describe(start.error()), "Waiting for the Ogg codec headers.");
}

TEST(OggBroadcastRemuxer, IgnoresOtherCodecsAndSelectsTheFirstKnownOne) {
    // A first page whose packet is neither Opus nor Vorbis: it selects nothing, so recording still
    // has no headers.
    const OggBytes flacHead{0x7F, 'F', 'L', 'A', 'C', 1, 0};
    RemuxSession session;
    const OggRemuxUpdate flac = session.feed(test::oggPageWithPackets(firstPageFlag, 0, 3, 0, {flacHead}));
    EXPECT_EQ(flac.detectedCodec, std::nullopt);
    EXPECT_EQ(session.remuxer.startRecording(OggStreamCodec::opus).error(), OggRemuxError::headersUnavailable);

    SyntheticOggStream opus(4, OggStreamCodec::opus);
    const OggBytes headers = opus.headerPages();
    const auto headerPages = test::parsePages(headers);
    // The codec is reported once, by the page that completes the headers.
    EXPECT_EQ(session.feed(headerPages[0].data()).detectedCodec, std::nullopt);
    EXPECT_EQ(session.feed(headerPages[1].data()).detectedCodec, OggStreamCodec::opus);
    EXPECT_EQ(session.feed(opus.audioPage(960)).detectedCodec, std::nullopt);
    EXPECT_EQ(session.remuxer.selectedCodec(), OggStreamCodec::opus);
    EXPECT_EQ(session.remuxer.selectedHeaders(), test::headerPackets(OggStreamCodec::opus));

    // reset clears the selection, so a new stream's headers are detected again from scratch.
    session.remuxer.reset();
    EXPECT_EQ(session.remuxer.selectedCodec(), std::nullopt);
    SyntheticOggStream again(5, OggStreamCodec::opus);
    EXPECT_EQ(session.feed(again.headerPages()).detectedCodec, OggStreamCodec::opus);
}

// The page fed before start (1,000,000) sets the baseline, and each later page maps to pre-skip +
// (granule - baseline): 312 + 960 = 1,272 and 312 + 1,920 = 2,232. The baseline page itself is not
// written.
TEST(OggBroadcastRemuxer, StartsTheOutputTimelineAtThePreSkip) {
    SyntheticOggStream stream(20, OggStreamCodec::opus);
    RemuxSession session;
    session.feedClean(concat({stream.headerPages(), stream.audioPage(1'000'000)}));
    session.start(OggStreamCodec::opus);
    const std::size_t headerBytes = session.file.size();

    session.feedClean(stream.audioPage(1'000'960));
    EXPECT_EQ(session.file.size(), headerBytes) << "the newest page is held back";
    session.feedClean(stream.audioPage(1'001'920));
    session.stop();
    EXPECT_EQ(session.mediaGranules(), (Granules{1'272, 2'232}));
}

TEST(OggBroadcastRemuxer, WritesOneContinuousWellFormedStream) {
    SyntheticOggStream stream(30, OggStreamCodec::vorbis);
    RemuxSession session;
    session.feedClean(stream.headerPages());
    session.start(OggStreamCodec::vorbis);
    // Stream-boundary flags of the input never reach the output.
    session.feedClean(concat({stream.audioPage(1'000, firstPageFlag), stream.audioPage(2'000),
                              stream.audioPage(3'000, lastPageFlag)}));
    session.stop();

    const auto pages = session.pages();
    ASSERT_EQ(pages.size(), 6u);  // one page per header packet, three media pages
    const std::uint32_t serial = pages[0].serial();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(pages[index].serial(), serial);
        EXPECT_EQ(pages[index].sequence(), index);
        EXPECT_EQ(pages[index].isFirstPage(), index == 0);
        EXPECT_EQ(pages[index].isLastPage(), index + 1 == pages.size());
    }
    // The output serial is not taken from the input stream's serial of 30.
    EXPECT_NE(serial, 30u);
    // The second page's body is exactly the second header packet, so each header packet gets a
    // page of its own.
    EXPECT_EQ(pages[1].body().size(), test::headerPackets(OggStreamCodec::vorbis)[1].size());
    EXPECT_EQ(session.mediaGranules(3), (Granules{1'000, 2'000, 3'000}));  // Vorbis has no pre-skip
}

TEST(OggBroadcastRemuxer, KeepsUnfinishedGranulesAndNeverReducesBelowTheBaseline) {
    // A pre-skip of 0 makes the rebased granules easy to read.
    SyntheticOggStream stream(40, OggStreamCodec::opus, {test::opusHead(0), test::opusTags()});
    RemuxSession session;
    session.feedClean(concat({stream.headerPages(), stream.audioPage(10'000)}));
    session.start(OggStreamCodec::opus);
    session.feedClean(concat({stream.audioPage(11'000), stream.splitAudioPages(12'000), stream.audioPage(500),
                              stream.audioPage(13'000)}));
    session.stop();
    // 500 lies below the baseline 10,000 and keeps its value.
    EXPECT_EQ(session.mediaGranules(), (Granules{1'000, noGranule, 2'000, 500, 3'000}));
}

TEST(OggBroadcastRemuxer, SaturatesAnOverflowingGranule) {
    SyntheticOggStream stream(41, OggStreamCodec::opus, {test::opusHead(0), test::opusTags()});
    RemuxSession session;
    session.feedClean(concat({stream.headerPages(), stream.audioPage(10)}));
    session.start(OggStreamCodec::opus);
    session.feedClean(concat({stream.audioPage(20), stream.audioPage(noGranule - 1)}));
    session.remuxer.reset();  // a reconnect: the next stream's granules are added to the last output
    SyntheticOggStream next(42, OggStreamCodec::opus, {test::opusHead(0), test::opusTags()});
    session.feedClean(concat({next.headerPages(), next.audioPage(noGranule - 1)}));
    session.stop();
    // 20 - 10 = 10 and (noGranule - 1) - 10 = noGranule - 11. After the reset, the next stream's
    // noGranule - 1 added to noGranule - 11 would overflow, so the result stops at noGranule - 1
    // instead of wrapping or reaching the noGranule marker.
    EXPECT_EQ(session.mediaGranules(), (Granules{10, noGranule - 11, noGranule - 1}));
}

TEST(OggBroadcastRemuxer, ContinuesTheTimelineAcrossAReconnect) {
    SyntheticOggStream stream(50, OggStreamCodec::opus);
    RemuxSession session;
    session.feedClean(concat({stream.headerPages(), stream.audioPage(100'000)}));
    session.start(OggStreamCodec::opus);
    session.feedClean(concat({stream.audioPage(100'960), stream.audioPage(101'920)}));  // 1272, 2232

    // The new connection begins with its headers and a clean page far into its timeline.
    session.remuxer.reset();
    // The recording survives a reset and waits for the next connection's headers.
    EXPECT_TRUE(session.remuxer.recording()->awaitingHeaders);
    SyntheticOggStream clean(51, OggStreamCodec::opus);
    session.feedClean(concat({clean.headerPages(), clean.audioPage(5'000'000), clean.audioPage(5'000'960)}));

    // Another connection whose first media page continues a packet: it only sets the baseline.
    session.remuxer.reset();
    SyntheticOggStream continued(52, OggStreamCodec::opus);
    session.feedClean(concat({continued.headerPages(), continued.audioPage(7'000'000, continuedPacketFlag),
                              continued.audioPage(7'000'960)}));
    session.stop();
    // After the first reconnect the clean pages are added to the last output 2,232: 5,002,232 and
    // 5,003,192. The continued page of the second reconnect is not written and only sets the
    // baseline 7,000,000, so 7,000,960 maps to 5,003,192 + 960 = 5,004,152.
    EXPECT_EQ(session.mediaGranules(),
              (Granules{1'272, 2'232, 5'002'232, 5'003'192, 5'004'152}));
}

TEST(OggBroadcastRemuxer, FollowsAChainedStreamWithTheSameConfiguration) {
    RemuxSession session;
    SyntheticOggStream first(60, OggStreamCodec::opus);
    session.feedClean(first.headerPages());
    session.start(OggStreamCodec::opus);
    session.feedClean(concat({first.audioPage(1'272), first.audioPage(2'232, lastPageFlag)}));

    // Same pre-skip of 312 but different tags: tags do not count as a configuration change.
    SyntheticOggStream second(61, OggStreamCodec::opus, {test::opusHead(312), test::opusTags("other tags")});
    const OggRemuxUpdate chained = session.feed(concat({second.headerPages(), second.audioPage(1'272)}));
    EXPECT_EQ(chained.failure, std::nullopt);
    // The chained stream's headers report the codec again even though recording continues.
    EXPECT_EQ(chained.detectedCodec, OggStreamCodec::opus);
    session.feedClean(second.audioPage(2'232));
    session.stop();
    // The first stream's pages: 312 + 1272 - 0, 312 + 2232; the chain starts again from 0.
    EXPECT_EQ(session.mediaGranules(), (Granules{1'584, 2'544, 3'816, 4'776}));
}

TEST(OggBroadcastRemuxer, FailsWhenAChainChangesTheCodecConfiguration) {
    const struct {
        const char* name;
        OggStreamCodec codec;
        std::vector<OggBytes> chainedHeaders;
        bool continues;
    } cases[] = {
        {"other Opus identification", OggStreamCodec::opus, {test::opusHead(312, 1), test::opusTags()}, false},
        {"Vorbis with a new comment", OggStreamCodec::vorbis,
         {test::vorbisHeader(1, "identification"), test::vorbisHeader(3, "new song"), test::vorbisHeader(5, "setup")},
         true},
        {"Vorbis with another setup", OggStreamCodec::vorbis,
         {test::vorbisHeader(1, "identification"), test::vorbisHeader(3, "comment"), test::vorbisHeader(5, "other")},
         false},
        {"Vorbis after Opus", OggStreamCodec::opus, test::headerPackets(OggStreamCodec::vorbis), false},
    };
    // A new Vorbis comment header may differ, but any other header change stops the recording; the
    // failed update then writes nothing.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RemuxSession session;
        SyntheticOggStream first(70, testCase.codec);
        session.feedClean(first.headerPages());
        session.start(testCase.codec);
        session.feedClean(first.audioPage(1'000));
        SyntheticOggStream chained(71, testCase.codec, testCase.chainedHeaders);
        const OggRemuxUpdate update = session.feed(concat({chained.headerPages(), chained.audioPage(500)}));
        if (testCase.continues) {
            EXPECT_EQ(update.failure, std::nullopt);
        } else {
            EXPECT_EQ(update.failure, "Recording stopped because the Ogg codec configuration changed");
            EXPECT_TRUE(update.output.empty());
        }
    }
}

TEST(OggBroadcastRemuxer, AdmitsAtMostEightStreamsBesideTheSelectedOne) {
    RemuxSession session;
    SyntheticOggStream selected(100, OggStreamCodec::opus);
    session.feedClean(selected.headerPages());
    session.start(OggStreamCodec::opus);
    // Seven more streams of another codec fill the table.
    for (std::uint32_t serial = 1; serial <= 7; ++serial) {
        session.feedClean(test::oggPageWithPackets(0, 0, serial, 0, {OggBytes(10, 0x01)}));
    }
    // A ninth serial is ignored, even with a first page that would take the selection.
    SyntheticOggStream ninth(200, OggStreamCodec::opus);
    // The ninth serial's pages select no codec, and awaitingHeaders stays false, so they did not
    // disturb the recording.
    const OggRemuxUpdate ignored = session.feed(concat({ninth.headerPages(), ninth.audioPage(5'000)}));
    EXPECT_EQ(ignored.detectedCodec, std::nullopt);
    EXPECT_FALSE(session.remuxer.recording()->awaitingHeaders);
    // The selected stream still goes on.
    session.feedClean(concat({selected.audioPage(960), selected.audioPage(1'920)}));
    session.stop();
    // The selected stream maps as before: 312 + 960 and 312 + 1,920.
    EXPECT_EQ(session.mediaGranules(), (Granules{1'272, 2'232}));
}

TEST(OggBroadcastRemuxer, MakesRoomForChainedStreamsWhenEarlierOnesEnd) {
    RemuxSession session;
    std::vector<std::uint64_t> expected;
    // Output granules start at the Opus pre-skip and rise 960 per page across every chained song:
    // 1,272, 2,232, then 3,192, 4,152 and so on.
    std::uint64_t outputGranule = 312;
    constexpr std::uint32_t chainCount = 12;  // more chained songs than the stream table holds
    for (std::uint32_t chain = 0; chain < chainCount; ++chain) {
        SyntheticOggStream song(1'000 + chain, OggStreamCodec::opus);
        session.feedClean(song.headerPages());
        if (chain == 0) {
            session.start(OggStreamCodec::opus);
        }
        // Each song ends with the last-page flag; twelve songs only all reach the output if ended
        // streams give up their table entries to later serials.
        session.feedClean(concat({song.audioPage(960), song.audioPage(1'920, lastPageFlag)}));
        expected.push_back(outputGranule += 960);
        expected.push_back(outputGranule += 960);
    }
    session.stop();
    EXPECT_EQ(session.mediaGranules(), expected);
}

TEST(OggBroadcastRemuxer, ReportsDamageOnlyWhileRecording) {
    SyntheticOggStream stream(80, OggStreamCodec::opus, {test::opusHead(0), test::opusTags()});
    RemuxSession session;
    OggBytes damaged = stream.audioPage(2'000);
    // Flipping the last body byte breaks the page's CRC.
    damaged.back() ^= 1;
    // Not recording: only the damaged page is lost.
    session.feedClean(concat({stream.headerPages(), stream.audioPage(1'000), damaged, stream.audioPage(3'000)}));
    EXPECT_EQ(session.remuxer.selectedCodec(), OggStreamCodec::opus);

    session.start(OggStreamCodec::opus);
    session.feedClean(stream.audioPage(4'000));
    OggBytes damagedAgain = stream.audioPage(5'000);
    // Byte 30 lies inside the page after its header, so this page is damaged too.
    damagedAgain[30] ^= 1;
    const OggRemuxUpdate update = session.feed(concat({stream.audioPage(6'000), damagedAgain}));
    EXPECT_EQ(update.failure, "Recording stopped because the Ogg stream contained a damaged page");
    EXPECT_TRUE(update.output.empty());
    EXPECT_TRUE(session.remuxer.recording().has_value()) << "the owner abandons the output";
    // Only clearRecording discards the failed recording; the failure alone leaves it in place.
    session.remuxer.clearRecording();
    EXPECT_FALSE(session.remuxer.recording().has_value());
}

TEST(OggBroadcastRemuxer, ForgetsAStreamWithAnOversizedPacket) {
    // One packet that never ends: full pages of 255 segments of 255 bytes.
    const OggBytes fullBody(255 * 255, 0x42);
    const OggBytes fullLacing(255, 255);
    // Each full page adds 255 × 255 = 65,025 bytes to one packet. One page more than maxPacketSize
    // / 65,025 pushes the packet past maxPacketSize.
    constexpr std::uint64_t pagesOverLimit = OggBroadcastRemuxer::maxPacketSize / (255 * 255) + 1;

    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording);
        RemuxSession session;
        SyntheticOggStream stream(90, OggStreamCodec::opus);
        session.feedClean(concat({stream.headerPages(), stream.audioPage(960)}));
        if (recording) {
            session.start(OggStreamCodec::opus);
        }
        std::optional<std::string> failure;
        for (std::uint32_t page = 0; page < pagesOverLimit && !failure; ++page) {
            // The sequence starts at 3, after the two header pages and the audio page, and pages
            // after the first continue the same packet.
            const OggBytes bytes = test::oggPageBytes(page == 0 ? 0 : continuedPacketFlag, noGranule, 90, 3 + page,
                                                      fullLacing, fullBody);
            failure = session.feed(bytes).failure;
        }
        // When not recording, the stream is dropped without a failure; while recording, the
        // oversized packet stops the output.
        if (recording) {
            EXPECT_EQ(failure, "Recording stopped because an Ogg packet was unexpectedly large");
        } else {
            EXPECT_EQ(failure, std::nullopt);
        }
    }
}

TEST(OggBroadcastRemuxer, StartAndStopReportMisuse) {
    RemuxSession session;
    // Stopping before any start is notRecording; starting with a codec other than the one detected
    // is headersUnavailable.
    EXPECT_EQ(session.remuxer.stopRecording().error(), OggRemuxError::notRecording);
    SyntheticOggStream stream(110, OggStreamCodec::opus);
    session.feedClean(stream.headerPages());
    EXPECT_EQ(session.remuxer.startRecording(OggStreamCodec::vorbis).error(), OggRemuxError::headersUnavailable);
    session.start(OggStreamCodec::opus);
    EXPECT_EQ(session.remuxer.startRecording(OggStreamCodec::opus).error(), OggRemuxError::alreadyRecording);

    // A stop with no complete audio page since start fails with noCompleteAudio and still ends the
    // recording, so the next stop is notRecording.
    const OggRemuxResult empty = session.remuxer.stopRecording();
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), OggRemuxError::noCompleteAudio);
    EXPECT_EQ(session.remuxer.stopRecording().error(), OggRemuxError::notRecording);

    EXPECT_EQ(describe(OggRemuxError::alreadyRecording), "An Ogg recording is already active.");
    EXPECT_EQ(describe(OggRemuxError::notRecording), "There is no active Ogg recording.");
    EXPECT_EQ(describe(OggRemuxError::noCompleteAudio), "The Ogg stream did not provide a complete audio page.");
}

TEST(OggBroadcastRemuxer, ComparesHeaderSets) {
    const auto opus = test::headerPackets(OggStreamCodec::opus);
    const auto vorbis = test::headerPackets(OggStreamCodec::vorbis);
    EXPECT_TRUE(OggBroadcastRemuxer::headersComplete(opus, OggStreamCodec::opus));
    // headersComplete needs the full set of packets, the right codec and the codec's packet order.
    EXPECT_FALSE(OggBroadcastRemuxer::headersComplete(std::span(opus).first(1), OggStreamCodec::opus));
    EXPECT_FALSE(OggBroadcastRemuxer::headersComplete(opus, OggStreamCodec::vorbis));
    EXPECT_TRUE(OggBroadcastRemuxer::headersComplete(vorbis, OggStreamCodec::vorbis));
    const std::vector<OggBytes> misordered{vorbis[0], vorbis[2], vorbis[1]};
    EXPECT_FALSE(OggBroadcastRemuxer::headersComplete(misordered, OggStreamCodec::vorbis));

    EXPECT_EQ(OggBroadcastRemuxer::preSkip(opus, OggStreamCodec::opus), 312);
    EXPECT_EQ(OggBroadcastRemuxer::preSkip(vorbis, OggStreamCodec::vorbis), 0);
    EXPECT_EQ(OggBroadcastRemuxer::preSkip({}, OggStreamCodec::opus), 0);
    // An OpusHead packet too short to hold the pre-skip field gives 0, as do Vorbis headers and an
    // empty set.
    const std::vector<OggBytes> shortHead{OggBytes{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2, 0x38}};
    EXPECT_EQ(OggBroadcastRemuxer::preSkip(shortHead, OggStreamCodec::opus), 0);

    // Sets with different packet counts never count as the same configuration.
    EXPECT_FALSE(OggBroadcastRemuxer::sameCodecConfiguration(opus, std::span(opus).first(1), OggStreamCodec::opus));
}

}  // namespace
}  // namespace tovalune
