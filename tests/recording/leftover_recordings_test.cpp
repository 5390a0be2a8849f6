/*
 * Tests the pass that finishes leftover recordings: hidden ".partial" files that a crashed or
 * killed writer left in a folder are found by name, checked by a validator, and then saved under
 * their final name, removed with a reason, or kept when a stop request arrives. Saving never
 * overwrites an existing file or link, and it never touches a file that is still open for writing.
 * Cut Ogg streams are ended at their last whole page. Long checks and decodes poll the stop
 * callback. Most tests fill a temporary folder, run finishLeftoverRecordings with a memory log
 * sink installed, and then compare the returned records, the folder contents and the logged lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "playback/ogg/ogg_page.h"
#include "playback/ogg/recorded_ogg_file.h"
#include "recording/broadcast_recorder.h"
#include "recording/leftover_recordings.h"
#include "recording/recording_file.h"
#include "recording/recording_file_name.h"
#include "recording/recording_validation.h"
#include "folder_listing.h"
#include "support/encoded_audio_fixtures.h"
#include "support/fake_notification_center.h"
#include "support/gst_ogg_media.h"
#include "support/ogg_test_streams.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune {
namespace {

using Outcome = LeftoverRecording::Outcome;

}  // namespace

// gtest finds this overload by argument-dependent lookup and uses it to print records in failure
// messages. The array is indexed by the enum's integer value, so its order has to follow the
// declaration order of Outcome.
void PrintTo(const LeftoverRecording& leftover, std::ostream* out)
{
    constexpr const char* outcomes[] = {"saved", "removed", "kept"};
    *out << "{" << leftover.partialFile.filename() << ", " << outcomes[static_cast<int>(leftover.outcome)] << ", "
         << leftover.finalFile.filename() << ", \"" << leftover.reason << "\"}";
}

namespace {

// The spaced dash that separates the station, the start time and the code in every recording name.
const std::string kDash = " \u2014 ";

// The final name of a recording of `station` started at the fixed time with `code`.
std::string finalName(const std::string& station, const std::string& code, const std::string& extension)
{
    // The start time is fixed so that every test can spell out the exact names it expects. For
    // example, ("Jazz", "1A2B3C4D", "mp3") gives Jazz, dash, the time, dash, "1A2B3C4D.mp3".
    return station + kDash + "2026-12-16 13.05.09" + kDash + code + "." + extension;
}

std::string partialName(const std::string& station, const std::string& code, const std::string& extension)
{
    // The partial name comes from the production function rather than from a literal, so these
    // tests follow its format, and finalNameOfPartialRecording must invert it exactly.
    return partialRecordingFileName(finalName(station, code, extension), extension);
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    // The temporary stream is flushed and closed at the end of the full expression, so the whole
    // file is on disk before the next statement reads or lists it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    // Reads the file into bytes. A file that cannot be opened yields an empty vector, because the
    // failed stream supplies no characters.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    // Keeps only the names, in a set, so comparisons ignore the order in which the folder is
    // listed.
    for (const auto& file : test::filesIn(folder))
        names.insert(file.filename().string());
    return names;
}

// Station names that contain dashes, spaces or even the separator itself still map back, so the
// parser cannot simply split on the first separator. Every name in the loop is rejected for the
// one reason noted beside it.
TEST(LeftoverRecordingName, OnlyPartialNamesOfOursStandForAFinalName)
{
    EXPECT_EQ(finalNameOfPartialRecording(partialName("Jazz-Blues- Live", "1A2B3C4D", "mp3")),
              finalName("Jazz-Blues- Live", "1A2B3C4D", "mp3"));
    EXPECT_EQ(finalNameOfPartialRecording(partialName("A \u2014 B", "0F0F0F0F", "opus")),
              finalName("A \u2014 B", "0F0F0F0F", "opus"));
    for (const std::string& other : {
             std::string(".notes.partial.mp3"),
             finalName("Jazz", "1A2B3C4D", "mp3"),                                      // not hidden
             "." + kDash + "2026-12-16 13.05.09" + kDash + "1A2B3C4D.partial.mp3",       // no name
             ".Jazz" + kDash + "2026-12-16 13.05" + kDash + "1A2B3C4D.partial.mp3",      // short date
             ".Jazz" + kDash + "2026-12-16 13.05.09" + kDash + "1a2b3c4d.partial.mp3",   // lower-case code
             ".Jazz" + kDash + "2026-12-16 13.05.09" + kDash + "1A2B3C4D.partial.wav",   // not our format
             ".Jazz" + kDash + "2026-12-16 13.05.09" + kDash + "1A2B3C4D.mp3",           // not partial
         }) {
        // Streaming the name into the assertion shows which rejected case failed.
        EXPECT_EQ(finalNameOfPartialRecording(other), std::nullopt) << other;
    }
}

class LeftoverRecordingsTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, so leftovers from one test never reach another.
    test::TempDir folder{"tovalune-leftovers"};
};

TEST_F(LeftoverRecordingsTest, LeftoversAreSavedOrRemovedAndNothingIsOverwritten)
{
    // An empty fixture would make every check below meaningless, so the test stops here instead.
    const auto mp3 = test::encodeToneFixture("mp3", 2.0);
    ASSERT_FALSE(mp3.empty());
    // A complete recording cut off by a crash.
    writeBytes(folder.file(partialName("Jazz", "1A2B3C4D", "mp3")), mp3);
    // Bytes no player can read, and too few bytes.
    writeBytes(folder.file(partialName("Noise", "22222222", "aac")), std::vector<std::uint8_t>(4096, 0x5A));
    // Only 1000 bytes, which is under the 1024-byte floor, so this file is removed for its size.
    writeBytes(folder.file(partialName("Short", "33333333", "mp3")),
               std::vector<std::uint8_t>(mp3.begin(), mp3.begin() + 1000));
    // Its final name is taken by another file, and the next one by a link.
    writeBytes(folder.file(partialName("Taken", "44444444", "mp3")), mp3);
    // The final name is already taken by a regular file.
    folder.writeFile(finalName("Taken", "44444444", "mp3"), "someone else's file");
    // The "(2)" name is then taken by a symlink (created below), so saving has to skip both taken
    // names and land on "(3)".
    const std::string secondName = "Taken" + kDash + "2026-12-16 13.05.09" + kDash + "44444444 (2).mp3";
    const std::string freeName = "Taken" + kDash + "2026-12-16 13.05.09" + kDash + "44444444 (3).mp3";
    // Not ours, or not a plain file.
    folder.writeFile(".notes.partial.mp3", "x");
    folder.writeFile("Talk.mp3", "x");
    // A partial name that is a symlink rather than a plain file is neither saved nor removed, and
    // it is absent from the results.
    std::filesystem::create_symlink(folder.file("Talk.mp3"), folder.file(partialName("Link", "55555555", "mp3")));
    std::filesystem::create_symlink(folder.file("Talk.mp3"), folder.file(secondName));

    auto sink = std::make_shared<platform::MemoryLogSink>();
    // The sink captures the log lines checked at the end. The logger is reset right after the call
    // so that later logging does not land in this sink.
    AppLog::configure(nullptr, sink);
    std::vector<LeftoverRecording> finished = finishLeftoverRecordings(folder.path(), &defaultRecordingValidator);
    AppLog::configure(nullptr, nullptr);

    // Sorted because the order in which the folder is listed is not fixed.
    std::sort(finished.begin(), finished.end(),
              [](const auto& a, const auto& b) { return a.partialFile < b.partialFile; });
    // Each reason says what was found.
    const std::string noAudio = "no audio decodes";
    // Only four records come back, because skipped files produce none. A saved record has an empty
    // reason, and a removed record has an empty final path.
    const std::vector<LeftoverRecording> expected{
        {folder.file(partialName("Jazz", "1A2B3C4D", "mp3")), Outcome::saved,
         folder.file(finalName("Jazz", "1A2B3C4D", "mp3")), ""},
        {folder.file(partialName("Noise", "22222222", "aac")), Outcome::removed, {}, noAudio},
        {folder.file(partialName("Short", "33333333", "mp3")), Outcome::removed, {}, "fewer than 1024 bytes"},
        {folder.file(partialName("Taken", "44444444", "mp3")), Outcome::saved, folder.file(freeName), ""},
    };
    EXPECT_EQ(finished, expected);

    // The saved partials are renamed away and the removed ones are deleted. Every file that is not
    // a leftover stays.
    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{finalName("Jazz", "1A2B3C4D", "mp3"), finalName("Taken", "44444444", "mp3"),
                                     secondName, freeName, ".notes.partial.mp3", "Talk.mp3",
                                     partialName("Link", "55555555", "mp3")}));
    EXPECT_EQ(readBytes(folder.file(finalName("Jazz", "1A2B3C4D", "mp3"))), mp3);
    EXPECT_EQ(readBytes(folder.file(freeName)), mp3);
    const std::string other = "someone else's file";
    // The other file that held the final name keeps its own contents.
    EXPECT_EQ(readBytes(folder.file(finalName("Taken", "44444444", "mp3"))),
              std::vector<std::uint8_t>(other.begin(), other.end()));
    // The link holding the "(2)" name is still a link and was not replaced.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file(secondName)));
    EXPECT_EQ(readBytes(folder.file("Talk.mp3")), std::vector<std::uint8_t>{'x'});

    const std::vector<std::string> messages = sink->messages();
    const auto logged = [&messages](const std::string& text) {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    };
    // Saved files are logged with their final path. Removed files are logged with their partial
    // path and a reason.
    EXPECT_TRUE(logged("unfinished recording saved path=" + folder.file(finalName("Jazz", "1A2B3C4D", "mp3")).string()));
    EXPECT_TRUE(logged("unfinished recording removed path=" +
                       folder.file(partialName("Noise", "22222222", "aac")).string() + " reason=" + noAudio));
    EXPECT_TRUE(logged("unfinished recording saved path=" + folder.file(freeName).string()));
}

TEST_F(LeftoverRecordingsTest, TheFileOfARunningRecordingIsLeftAlone)
{
    const std::filesystem::path running = folder.file(partialName("Live", "66666666", "mp3"));
    // create returns a variant that holds either the opened file or an error.
    auto opened = RecordingFile::create(running);
    ASSERT_TRUE(std::holds_alternative<RecordingFile>(opened));
    RecordingFile file = std::get<RecordingFile>(std::move(opened));
    // write returns a falsy value on success.
    ASSERT_FALSE(file.write(test::encodeToneFixture("mp3", 1.0)));

    // While the writer holds the file open, the pass reports nothing and leaves the file in place.
    EXPECT_TRUE(finishLeftoverRecordings(folder.path(), &defaultRecordingValidator).empty());
    EXPECT_TRUE(std::filesystem::exists(running));

    // Once its writer is gone (as after a crash), it is a leftover.
    file.close();
    const auto finished = finishLeftoverRecordings(folder.path(), &defaultRecordingValidator);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].outcome, Outcome::saved);
}

// The recorder runs the pass on its own folder, and the folder is polled because the pass finishes
// asynchronously.
TEST_F(LeftoverRecordingsTest, TheRecorderFinishesLeftoversOfItsFolderAtStart)
{
    writeBytes(folder.file(partialName("Jazz", "1A2B3C4D", "mp3")), test::encodeToneFixture("mp3", 2.0));
    ManualMainThread mainThread;
    BroadcastRecorder::Services services;
    services.fixedFolder = folder.path();
    BroadcastRecorder recorder(mainThread, std::move(services));

    recorder.finishLeftoverRecordings();
    ASSERT_TRUE(test::waitUntil([&] {
        return namesIn(folder.path()) == std::set<std::string>{finalName("Jazz", "1A2B3C4D", "mp3")};
    }));
    // The pass at start does not move the recorder out of its idle state.
    EXPECT_EQ(recorder.state(), BroadcastRecordingState::idle()) << "nothing the user sees changes";
}

// Where each page of an Ogg file begins and the granule position it ends at.
struct PageSpan {
    // Byte offset of the page's first byte within the file.
    std::size_t offset = 0;
    std::size_t length = 0;
    // Granule position from the page header, read as an unsigned 64-bit value.
    std::uint64_t granule = 0;
};

std::vector<PageSpan> pagesOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<PageSpan> pages;
    std::size_t offset = 0;
    // completePageLength returns no value once the remaining bytes do not hold a whole page, so a
    // trailing half page ends the loop.
    while (const auto length = ogg_layout::completePageLength(std::span(bytes).subspan(offset))) {
        // Each page's CRC is validated, and the walk stops at the first page that fails.
        const auto page = OggPage::fromBytes(std::span(bytes).subspan(offset, *length), OggCrcCheck::validate);
        if (!page)
            break;
        pages.push_back({offset, *length, page->granulePosition()});
        offset += *length;
    }
    return pages;
}

// Where the file is truncated, relative to the header pages and the middle audio page.
enum class Cut { afterWholeAudioPage, insideAudioPage, insideHeaders, afterHeaders };

struct CutRecording {
    const char* name;
    OggStreamCodec codec;
    Cut cut;
    // Why it is removed; none: saved.
    std::optional<std::string> removedFor;
};

// A writer killed mid-recording leaves no end-of-stream page, and maybe half a page.
TEST_F(LeftoverRecordingsTest, CutOggRecordingsAreEndedAfterTheirLastWholePageAndSaved)
{
    // Vorbis and Opus are removed for different reasons when their headers are cut. The Opus files
    // are below the size floor before any decoding, while the Vorbis files pass the size floor and
    // then fail to decode.
    const std::vector<CutRecording> cases{
        {"vorbis cut after a whole page", OggStreamCodec::vorbis, Cut::afterWholeAudioPage, std::nullopt},
        {"vorbis cut inside a page", OggStreamCodec::vorbis, Cut::insideAudioPage, std::nullopt},
        {"vorbis cut inside the headers", OggStreamCodec::vorbis, Cut::insideHeaders, "no audio decodes"},
        {"vorbis headers only", OggStreamCodec::vorbis, Cut::afterHeaders, "no audio decodes"},
        {"opus cut after a whole page", OggStreamCodec::opus, Cut::afterWholeAudioPage, std::nullopt},
        {"opus cut inside a page", OggStreamCodec::opus, Cut::insideAudioPage, std::nullopt},
        {"opus cut inside the headers", OggStreamCodec::opus, Cut::insideHeaders, "fewer than 1024 bytes"},
        {"opus headers only", OggStreamCodec::opus, Cut::afterHeaders, "fewer than 1024 bytes"},
    };
    for (const CutRecording& row : cases) {
        SCOPED_TRACE(row.name);
        // Opus gets ".opus" and Vorbis gets ".ogg", and the final name keeps the same extension.
        const std::string extension = row.codec == OggStreamCodec::opus ? "opus" : "ogg";
        const test::TempDir recordings("tovalune-cut-ogg");
        // 6 s: a few audio pages of either codec.
        const std::vector<std::uint8_t> whole = test::encodeOggTone(row.codec, 300);
        ASSERT_FALSE(whole.empty());
        const std::vector<PageSpan> pages = pagesOf(whole);
        // Header pages end no audio: their granule position is 0.
        const auto headerPages = static_cast<std::size_t>(
            std::find_if(pages.begin(), pages.end(), [](const PageSpan& page) { return page.granule != 0; }) -
            pages.begin());
        // At least two header pages make pages[1] a header page for the insideHeaders cut. More
        // than three audio pages make sure kept + 1 exists. The last check confirms that the pages
        // cover the whole file with no trailing bytes.
        ASSERT_GE(headerPages, 2u);
        ASSERT_GT(pages.size(), headerPages + 3);
        ASSERT_EQ(pages.back().offset + pages.back().length, whole.size());

        // The page the stream can end at after the cut: the middle audio page.
        const std::size_t kept = headerPages + (pages.size() - headerPages) / 2;
        std::size_t cutAt = 0;
        switch (row.cut) {
        case Cut::afterWholeAudioPage:
            cutAt = pages[kept].offset + pages[kept].length;
            break;
        case Cut::insideAudioPage:
            // Halfway into the page after kept, so the repair has to drop the half page and still
            // end at kept. Both audio cuts therefore expect the same saved size.
            cutAt = pages[kept + 1].offset + pages[kept + 1].length / 2;
            break;
        case Cut::insideHeaders:
            // Halfway into the second header page, so the headers are never complete.
            cutAt = pages[1].offset + pages[1].length / 2;
            break;
        case Cut::afterHeaders:
            // The file ends right after the last header page: its headers are whole, but it holds
            // no audio.
            cutAt = pages[headerPages - 1].offset + pages[headerPages - 1].length;
            break;
        }
        const std::filesystem::path partial = recordings.file(partialName("Jazz", "1A2B3C4D", extension));
        writeBytes(partial, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cutAt)));

        auto sink = std::make_shared<platform::MemoryLogSink>();
        AppLog::configure(nullptr, sink);
        const auto finished = finishLeftoverRecordings(recordings.path(), &defaultRecordingValidator);
        AppLog::configure(nullptr, nullptr);
        ASSERT_EQ(finished.size(), 1u);
        const std::vector<std::string> messages = sink->messages();

        if (row.removedFor) {
            // A removed leftover leaves nothing behind, not even its partial file.
            EXPECT_EQ(finished[0], (LeftoverRecording{partial, Outcome::removed, {}, *row.removedFor}));
            EXPECT_TRUE(namesIn(recordings.path()).empty());
            EXPECT_NE(std::find(messages.begin(), messages.end(),
                                "unfinished recording removed path=" + partial.string() + " reason=" + *row.removedFor),
                      messages.end());
            continue;
        }
        const std::filesystem::path saved = recordings.file(finalName("Jazz", "1A2B3C4D", extension));
        EXPECT_EQ(finished[0], (LeftoverRecording{partial, Outcome::saved, saved, ""}));
        EXPECT_EQ(namesIn(recordings.path()), std::set<std::string>{saved.filename().string()});
        EXPECT_TRUE(recordedOggFileIsComplete(saved, row.codec)) << "a whole stream with its end";
        // The saved size is exactly the end of the kept page, so the end of the stream is marked
        // within the bytes already there rather than by an appended page.
        EXPECT_EQ(std::filesystem::file_size(saved), pages[kept].offset + pages[kept].length);

        // The audio up to the cut plays, and no more than it: the duration is that of the last
        // whole page, within one page's audio.
        const std::filesystem::path original = recordings.file("original." + extension);
        // The uncut stream is decoded as the reference for how many frames the granules overstate.
        writeBytes(original, whole);
        const std::optional<std::uint64_t> originalFrames = test::decodedSampleFrames(original, row.codec);
        const std::optional<std::uint64_t> savedFrames = test::decodedSampleFrames(saved, row.codec);
        ASSERT_TRUE(originalFrames && savedFrames);
        // The frames that the granule positions count but the decoder does not output. For
        // example, a last granule of 48312 with 48000 decoded frames gives 312. A kept granule of
        // 24312 then expects 24000 frames.
        const std::uint64_t decoderOffset = pages.back().granule - *originalFrames;
        const auto expected = static_cast<double>(pages[kept].granule - decoderOffset);
        // The tolerance is the granule span of the kept page, which is one page of audio.
        const auto onePage = static_cast<double>(pages[kept].granule - pages[kept - 1].granule);
        EXPECT_NEAR(static_cast<double>(*savedFrames), expected, onePage);
    }
}

// A hard link named like a leftover must not let the repair rewrite a file of another name; a
// quitting program leaves a leftover for its next start rather than wait for it.
TEST_F(LeftoverRecordingsTest, OnlyAFileOfOneNameIsRepairedAndQuittingLeavesLeftoversForLater)
{
    const std::vector<std::uint8_t> whole = test::encodeOggTone(OggStreamCodec::vorbis, 300);
    ASSERT_FALSE(whole.empty());
    // About two thirds of the stream, cut wherever that byte falls.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3));
    const test::TempDir elsewhere("leftover-link-target");
    const std::filesystem::path other = elsewhere.file("keep.ogg");
    writeBytes(other, cut);
    const std::filesystem::path partial = folder.file(partialName("Jazz", "1A2B3C4D", "ogg"));
    // The partial and the file in the other folder are one file under two names, so repairing it
    // in place would change the other name's contents as well.
    std::filesystem::create_hard_link(other, partial);

    const auto finished = finishLeftoverRecordings(folder.path(), &defaultRecordingValidator);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(readBytes(other), cut) << "the other name's file is never written";
    // Its audio decodes, so it is saved as it is.
    EXPECT_EQ(finished[0].outcome, Outcome::saved) << finished[0].reason;
    // The final file holds the cut bytes unrepaired, and the other name still shares them.
    EXPECT_EQ(readBytes(finished[0].finalFile), cut);

    const std::filesystem::path second = folder.file(partialName("Blues", "22222222", "ogg"));
    writeBytes(second, cut);
    // The first question, asked before the file, gets "go on". From the second question on the
    // answer is "stop", so the file is left as it was and reported as kept.
    const auto stopped = finishLeftoverRecordings(folder.path(), &defaultRecordingValidator, [calls = 0]() mutable {
        return ++calls > 1;  // the quit comes while the file is read
    });
    EXPECT_EQ(stopped, (std::vector<LeftoverRecording>{
                           {second, Outcome::kept, {}, "the program quit before it was checked"}}));
    EXPECT_EQ(readBytes(second), cut);
}

// Counts its questions and says stop from the `stopAt`th on (never when 0).
StopRequest stopAtQuestion(int& asked, int stopAt)
{
    // With stopAt 3, calls 1 and 2 answer no and call 3 answers yes. With stopAt 0 every call
    // answers no, and the calls are still counted.
    return [&asked, stopAt] { return ++asked >= stopAt && stopAt > 0; };
}

// Reading back a long file of tiny pages takes long; a quitting program must not wait for it.
TEST_F(LeftoverRecordingsTest, QuittingStopsTheCheckOfALargeOggLeftoverAndLeavesItForTheNextStart)
{
    // About 3 MB: a whole Opus stream of pages of one 40-byte packet each.
    test::SyntheticOggStream stream(9, OggStreamCodec::opus);
    std::vector<std::uint8_t> whole = stream.headerPages();
    // Many tiny pages make reading the file back slow enough for a quit to arrive in the middle of
    // it.
    constexpr int kAudioPages = 45'000;
    for (int page = 1; page <= kAudioPages; ++page) {
        // Each audio page's granule advances by 960. Only the last page carries the last-page
        // flag, so the stream is complete and needs no repair.
        const OggBytes next = stream.audioPage(static_cast<std::uint64_t>(page) * 960,
                                               page == kAudioPages ? ogg_layout::lastPageFlag : 0);
        whole.insert(whole.end(), next.begin(), next.end());
    }
    const std::string name = partialName("Jazz", "1A2B3C4D", "opus");

    // A rehearsal on a copy: how often a whole pass asks, and how often the check within it.
    const test::TempDir rehearsal("tovalune-leftover-rehearsal");
    writeBytes(rehearsal.file(name), whole);
    int passQuestions = 0;
    const auto rehearsed = finishLeftoverRecordings(rehearsal.path(), &defaultRecordingValidator,
                                                    stopAtQuestion(passQuestions, 0));
    ASSERT_EQ(rehearsed.size(), 1u);
    ASSERT_EQ(rehearsed[0].outcome, Outcome::saved) << rehearsed[0].reason;
    ASSERT_EQ(readBytes(rehearsed[0].finalFile), whole) << "a whole stream needs no repair";
    int checkQuestions = 0;
    // Running the check alone on the saved copy counts how many questions the check itself asks.
    ASSERT_TRUE(recordedOggFileIsComplete(rehearsed[0].finalFile, OggStreamCodec::opus,
                                          stopAtQuestion(checkQuestions, 0)));
    // Twenty or more questions leave room to land a stop well inside the check, and the pass asks
    // more than the check alone.
    ASSERT_GE(checkQuestions, 20);
    ASSERT_GT(passQuestions, checkQuestions);

    // The check is the pass's last step: the quit comes halfway through its reading.
    const std::filesystem::path partial = folder.file(name);
    writeBytes(partial, whole);
    // The check comes last in the pass, so stopping this many questions before the pass's end
    // falls halfway through the check. For example, 100 pass questions and 40 check questions put
    // the stop at question 80, which is the 20th question of the check.
    const int quitAt = passQuestions - checkQuestions / 2;
    int asked = 0;
    const auto stopped =
        finishLeftoverRecordings(folder.path(), &defaultRecordingValidator, stopAtQuestion(asked, quitAt));
    EXPECT_EQ(stopped, (std::vector<LeftoverRecording>{
                           {partial, Outcome::kept, {}, "the program quit before it was checked"}}));
    // Once more after the check: its "no" is told from a refusal by asking again.
    EXPECT_EQ(asked, quitAt + 1) << "nothing more is read once it says stop";
    // Only the partial remains, with its bytes unchanged.
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{name});
    EXPECT_EQ(readBytes(partial), whole);

    // The next start finishes it.
    const auto finished = finishLeftoverRecordings(folder.path(), &defaultRecordingValidator);
    const std::filesystem::path saved = folder.file(finalName("Jazz", "1A2B3C4D", "opus"));
    EXPECT_EQ(finished, (std::vector<LeftoverRecording>{{partial, Outcome::saved, saved, ""}}));
    EXPECT_EQ(readBytes(saved), whole);
}

// Decoding a file the check refused may take seconds as well.
TEST_F(LeftoverRecordingsTest, QuittingWhileARefusedLeftoverIsDecodedLeavesItForTheNextStart)
{
    const auto mp3 = test::encodeToneFixture("mp3", 2.0);
    ASSERT_FALSE(mp3.empty());
    const std::filesystem::path partial = folder.file(partialName("Jazz", "1A2B3C4D", "mp3"));
    writeBytes(partial, mp3);
    // A validator that refuses every file forces the fallback of decoding the audio.
    const RecordingValidator refuses = [](const std::filesystem::path&, std::string_view, const StopRequest&) {
        return false;
    };

    // Asked before the file and after the check refused it; the third question is the decoding's.
    int asked = 0;
    // The stop at question 3 falls inside the decoding, so the file is kept for a later pass.
    const auto stopped = finishLeftoverRecordings(folder.path(), refuses, stopAtQuestion(asked, 3));
    EXPECT_EQ(stopped, (std::vector<LeftoverRecording>{
                           {partial, Outcome::kept, {}, "the program quit before it was checked"}}));
    EXPECT_EQ(readBytes(partial), mp3);

    // With no stop, a refused file whose audio decodes is still saved, and the reason records the
    // refusal.
    const auto finished = finishLeftoverRecordings(folder.path(), refuses);
    const std::filesystem::path saved = folder.file(finalName("Jazz", "1A2B3C4D", "mp3"));
    EXPECT_EQ(finished, (std::vector<LeftoverRecording>{
                            {partial, Outcome::saved, saved, "the recording check failed, but its audio decodes"}}));
}

TEST_F(LeftoverRecordingsTest, SavedLeftoversAreAnnouncedInOneNotification)
{
    ManualMainThread mainThread;
    test::FakeNotificationCenter center;
    // The fake grants notification requests at once, so no permission prompt holds up the request.
    center.answersAtOnce = true;
    const auto defaults = platform::UserDefaults::inMemory(mainThread);
    defaults->set(RecordingNotifier::kSettingKey, true);
    // Writes the given partials, starts a recorder on the folder, runs its pass, and then pumps
    // the main thread until a new request is posted. The lambda returns whether a request arrived
    // within waitUntil's limit.
    const auto startWith = [&](const std::vector<std::string>& partials) {
        for (const std::string& name : partials)
            writeBytes(folder.file(name), test::encodeToneFixture("mp3", 1.0));
        BroadcastRecorder::Services services;
        services.notificationCenter = &center;
        services.defaults = defaults;
        services.fixedFolder = folder.path();
        BroadcastRecorder recorder(mainThread, std::move(services));
        const std::size_t before = center.requests.size();
        recorder.finishLeftoverRecordings();
        return test::waitUntil([&] {
            mainThread.runPending();
            return center.requests.size() > before;
        });
    };

    ASSERT_TRUE(startWith({partialName("Jazz", "1A2B3C4D", "mp3")}));
    ASSERT_EQ(center.requests.size(), 1u);
    const std::string jazz = finalName("Jazz", "1A2B3C4D", "mp3");
    EXPECT_EQ(center.requests[0].title, "Recording Saved");
    EXPECT_EQ(center.requests[0].body, "Jazz was saved as \u201C" + jazz + "\u201D.");
    EXPECT_EQ(center.requests[0].categoryIdentifier, "io.quorvane.Sorrelkin.notification.recording");
    EXPECT_EQ(center.requests[0].userInfo.recordingFilename, jazz);

    // Several: one notification, which shows the newest.
    const std::string later = "Blues" + kDash + "2026-12-16 14.00.00" + kDash + "77777777.mp3";
    ASSERT_TRUE(startWith({partialName("Talk", "55555555", "mp3"), partialRecordingFileName(later, "mp3"),
                           partialName("News", "66666666", "mp3")}));
    // Pumping the main thread again would post any second request, so a count of 2 shows that
    // three saved files gave one notification.
    mainThread.runPending();
    ASSERT_EQ(center.requests.size(), 2u);
    EXPECT_EQ(center.requests[1].title, "Recording Saved");
    EXPECT_EQ(center.requests[1].body, "3 unfinished recordings were saved, the newest as \u201C" + later + "\u201D.");
    EXPECT_EQ(center.requests[1].userInfo.recordingFilename, later);

    // Off: nothing is shown, as for a stopped recording.
    defaults->set(RecordingNotifier::kSettingKey, false);
    RecordingNotifier quiet(&center, defaults, mainThread);
    quiet.notifyUnfinishedRecordingsSaved({folder.file(jazz)});
    mainThread.runPending();
    EXPECT_EQ(center.requests.size(), 2u);
}

} // namespace
} // namespace tovalune
