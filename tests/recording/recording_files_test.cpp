/*
 * These tests cover recording file names, what a capture session does with its files, the
 * validation time limit, and the move to a free file name. The name tests fix TZ through
 * FixedTimeZone so that local dates are predictable. The session tests drive a
 * CaptureSessionFixture through respond, start, send and finishRecording, then read what the
 * folder holds. The validation tests give answeredWithin checks that block. The move tests build
 * folders full of taken names and check which name moveToFreeName picks and which error codes it
 * returns.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <variant>

#include "capture_session_fixture.h"
#include "recording/recording_file.h"
#include "recording/recording_file_name.h"
#include "recording/recording_validation.h"
#include "support/encoded_audio_fixtures.h"
#include "support/synthetic_audio_frames.h"

namespace tovalune {
namespace {

using Kind = stream::StreamCaptureResourceKind;

// Local times are read in this zone for the length of a test.
class FixedTimeZone {
public:
    // Remembers any current TZ, then sets the zone and calls tzset so that local-time conversions
    // read it from then on.
    explicit FixedTimeZone(const char* zone)
    {
        if (const char* current = std::getenv("TZ"))
            previous_ = current;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back the earlier TZ, or removes it if there was none, and calls tzset again so later
    // tests see the old zone.
    ~FixedTimeZone()
    {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

// Builds a UTC instant from calendar fields: sys_days for the date plus the time of day.
std::chrono::system_clock::time_point utc(int year, unsigned month, unsigned day, int hour, int minute, int second)
{
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second};
}

// Slashes and colons become hyphens and a trailing newline is dropped. A name of only dots and
// spaces falls back to "Radio". The identifier is cut to its first eight characters. The date is
// written as yyyy-mm-dd hh.mm.ss.
TEST(RecordingFileName, NamesOfTheTable)
{
    const FixedTimeZone zone("UTC");
    const struct {
        std::string station;
        std::chrono::system_clock::time_point startedAt;
        std::string identifier;
        std::string extension;
        std::string name;
    } cases[] = {
        {"Jazz/Blues: Live\n", utc(2024, 3, 5, 7, 8, 9), "1A2B3C4D-0000-4000-8000-000000000000", "mp3",
         "Jazz-Blues- Live \u2014 2024-03-05 07.08.09 \u2014 1A2B3C4D.mp3"},
        {" . .  . ", utc(2024, 12, 31, 23, 59, 59), "0F0F0F0F-1111", "opus",
         "Radio \u2014 2024-12-31 23.59.59 \u2014 0F0F0F0F.opus"},
        {"Radio   One", utc(2025, 1, 1, 0, 0, 0), "ABCDEF01-2222", "aac",
         "Radio One \u2014 2025-01-01 00.00.00 \u2014 ABCDEF01.aac"},
        // Control and format characters become spaces; runs of white space collapse.
        {"A\tB\u200BC\u0085D\u00A0\u00A0E", utc(2025, 1, 1, 0, 0, 0), "ABCDEF01", "ts",
         "A B C D E \u2014 2025-01-01 00.00.00 \u2014 ABCDEF01.ts"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(recordingFileName(testCase.station, testCase.startedAt, testCase.identifier, testCase.extension),
                  testCase.name);
    // The partial name hides the file with a leading dot and puts ".partial" before the extension.
    EXPECT_EQ(partialRecordingFileName(cases[0].name, "mp3"),
              ".Jazz-Blues- Live \u2014 2024-03-05 07.08.09 \u2014 1A2B3C4D.partial.mp3");
}

TEST(RecordingFileName, DateIsLocalTime)
{
    const FixedTimeZone zone("Europe/Berlin");
    // Berlin is two hours ahead in July, so 22:30 UTC on the 1st becomes 00:30 on the 2nd, and the
    // date changes with it.
    EXPECT_EQ(recordingFileName("X", utc(2024, 7, 1, 22, 30, 0), "ABCDEF01", "mp3"),
              "X \u2014 2024-07-02 00.30.00 \u2014 ABCDEF01.mp3");
}

TEST(RecordingFileName, LongNamesAreCutToFitTheFileSystem)
{
    const std::string hundred(100, 'x');
    // Names are cut to 80 characters.
    EXPECT_EQ(cleanedRecordingName(hundred), std::string(80, 'x'));
    // "e" + a combining accent is one character.
    const std::string accented = std::string(79, 'x') + "e\u0301" + std::string(20, 'y');
    // The cut falls on character boundaries: 79 x's plus e with its accent make 80, so the accent
    // stays and every y goes.
    EXPECT_EQ(cleanedRecordingName(accented), std::string(79, 'x') + "e\u0301");

    std::string cjk;
    for (int i = 0; i < 100; ++i)
        cjk += "\u97F3";  // 3 bytes each
    const std::string cleaned = cleanedRecordingName(cjk);
    // 100 three-byte characters make 300 bytes; the cut keeps whole characters, so the length
    // stays a multiple of 3 and within kMaximumRecordingNameBytes.
    EXPECT_EQ(cleaned.size() % 3, 0u);
    EXPECT_LE(cleaned.size(), kMaximumRecordingNameBytes);
    const std::string name = recordingFileName(cjk, utc(2025, 1, 1, 0, 0, 0), "ABCDEF01", "opus");
    // Even the full hidden partial name, with date, identifier and suffix, must fit within 255
    // bytes.
    EXPECT_LE(partialRecordingFileName(name, "opus").size(), 255u);

    // A first character longer than the byte limit leaves nothing to cut to.
    std::string heavy = "a";
    for (int i = 0; i < 103; ++i)
        heavy += "\u0301";
    // The one character is an "a" plus 103 two-byte accents, 207 bytes in all. Nothing fits, so
    // the fallback "Radio" is used, even when " FM" follows.
    EXPECT_EQ(cleanedRecordingName(heavy), "Radio");
    EXPECT_EQ(cleanedRecordingName(heavy + " FM"), "Radio");
}

class RecordingFiles : public test::CaptureSessionFixture {
protected:
    // Each call runs a whole mp3 session on the same fixture: a response, a start that must
    // succeed, one send, and a finish.
    BroadcastRecordingFinish finishWith(const std::vector<std::uint8_t>& stream)
    {
        respond("audio/mpeg", Kind::continuous, 1);
        EXPECT_EQ(start("mp3"), std::nullopt);
        send(stream, 1);
        return finishRecording();
    }
};

TEST_F(RecordingFiles, APartialFileIsHiddenAndTheFinalNameVisible)
{
    std::string cjk;
    for (int i = 0; i < 80; ++i)
        cjk += "\u97F3";
    respond("audio/mpeg", Kind::continuous, 1);
    // 80 three-byte characters, 240 bytes, stay within the byte limit, so the start is not
    // refused.
    ASSERT_EQ(start("mp3", cjk), std::nullopt);  // the long name fits
    const auto partial = partialFile();
    EXPECT_TRUE(partial.filename().string().starts_with("."));
    EXPECT_TRUE(partial.filename().string().ends_with(".partial.mp3"));
    send(test::syntheticMp3Frames(2000, 1), 1);
    const auto finished = finishRecording();
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(finished));
    EXPECT_EQ(filesInFolder(), std::vector{std::get<std::filesystem::path>(finished)});
    EXPECT_FALSE(hasSession());
}

TEST_F(RecordingFiles, TooLittleAudioIsNotSaved)
{
    // 1023 is refused and 1024 is saved, pinning the threshold for enough audio; the refused
    // session leaves no file behind.
    const auto small = finishWith(test::syntheticMp3Frames(1023, 0x55));
    ASSERT_TRUE(std::holds_alternative<BroadcastRecordingCaptureError>(small));
    EXPECT_EQ(std::get<BroadcastRecordingCaptureError>(small).description,
              "The stream did not provide enough playable audio.");
    EXPECT_TRUE(filesInFolder().empty());

    const auto enough = finishWith(test::syntheticMp3Frames(1024, 0x55));
    EXPECT_TRUE(std::holds_alternative<std::filesystem::path>(enough));

    // From here the fixture's validator rejects every file.
    validatorAnswer = false;
    // No frames: written as they come once the search for one gives up, and nothing decodes.
    const auto rejected = finishWith(bytesOf(AudioFrameAlignment::kMaximumSearchedBytes + 5000, 0x55));
    ASSERT_TRUE(std::holds_alternative<BroadcastRecordingCaptureError>(rejected));
    EXPECT_EQ(std::get<BroadcastRecordingCaptureError>(rejected).description,
              "The stream did not provide enough playable audio.");
    // The rejected file is removed, while the file saved earlier stays.
    EXPECT_EQ(filesInFolder().size(), 1u);  // the one saved before
}

TEST_F(RecordingFiles, ATakenFinalNameGivesTheNextFreeOne)
{
    respond("audio/mpeg", Kind::continuous, 1);
    ASSERT_EQ(start("mp3"), std::nullopt);
    send(test::syntheticMp3Frames(2000, 1), 1);
    // The final name is read on the capture's queue, where the session lives.
    const auto finalFile = onQueue([&] { return capture.session()->finalURL; });
    const std::string stem = finalFile.stem().string();
    folder.writeFile(finalFile.filename().string(), "keep me");
    folder.writeFile(stem + " (2).mp3", "keep me too");
    const auto finished = finishRecording();
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(finished));
    const auto saved = std::get<std::filesystem::path>(finished);
    // The base name and " (2)" are both taken, so the audio goes to " (3)" and neither existing
    // file is touched.
    EXPECT_EQ(saved, folder.path() / (stem + " (3).mp3"));
    EXPECT_EQ(contents(saved), test::syntheticMp3Frames(2000, 1));
    const auto kept = contents(finalFile);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
    // Three files: the two written by the test and the saved recording.
    EXPECT_EQ(filesInFolder().size(), 3u) << "no partial file is left";
}

// The audio is still in the open file when its folder goes away: it is saved into the folder
// made again, and only a folder that cannot be made again loses it, with the reason, or says
// where a renamed folder still holds it.
TEST_F(RecordingFiles, AFolderThatWentAwayIsMadeAgain)
{
    // Each way the folder or the open file can be disturbed runs in turn on a fresh Recordings
    // folder.
    enum class Gone { removed, renamed, replacedByAFile, renamedAndReplacedByAFile, fileRenamedByTheUser };
    for (const Gone gone : {Gone::removed, Gone::renamed, Gone::replacedByAFile, Gone::renamedAndReplacedByAFile,
                            Gone::fileRenamedByTheUser}) {
        SCOPED_TRACE(int(gone));
        const std::filesystem::path recordings = folder.path() / "Recordings";
        const std::filesystem::path renamed = folder.path() / "Renamed";
        std::filesystem::remove_all(recordings);
        std::filesystem::remove_all(renamed);
        std::filesystem::create_directory(recordings);
        respond("audio/mpeg", Kind::continuous, 1);
        ASSERT_EQ(onQueue([&] {
                      return capture.start("mp3", std::make_unique<RecordingDestinationAccess>(recordings, nullptr),
                                           "Jazz", std::chrono::system_clock::now());
                  }),
                  std::nullopt);
        // The partial name is taken while the file is still in place, because the renamed cases
        // look it up later.
        const std::filesystem::path partialName = partialFile().filename();
        send(test::syntheticMp3Frames(3000, 1), 1);
        takeFailures();
        switch (gone) {
        case Gone::removed:
            std::filesystem::remove_all(recordings);
            break;
        case Gone::renamed:
            std::filesystem::rename(recordings, renamed);
            break;
        case Gone::replacedByAFile:
            std::filesystem::remove_all(recordings);
            folder.writeFile("Recordings", "not a folder");
            break;
        case Gone::renamedAndReplacedByAFile:
            std::filesystem::rename(recordings, renamed);
            folder.writeFile("Recordings", "not a folder");
            break;
        case Gone::fileRenamedByTheUser:
            std::filesystem::rename(recordings / partialName, recordings / "keep.mp3");
            break;
        }
        // This send comes after the disturbance, and the saved file must hold every byte from
        // before and after it.
        send(bytesOf(2000, 2), 1);  // the rest of the last frame and more
        auto expected = test::syntheticMp3Frames(3000, 1);
        const auto later = bytesOf(2000, 2);
        expected.insert(expected.end(), later.begin(), later.end());
        const auto finished = finishRecording();

        // A plain file at the folder's path blocks making the folder again, so the finish fails.
        // Only the renamed folder still holds the audio.
        if (gone == Gone::replacedByAFile || gone == Gone::renamedAndReplacedByAFile) {
            ASSERT_TRUE(std::holds_alternative<BroadcastRecordingCaptureError>(finished));
            const auto& error = std::get<BroadcastRecordingCaptureError>(finished);
            EXPECT_TRUE(error.description.starts_with(
                "The recordings folder was removed while recording and could not be made again: "))
                << error.description;
            if (gone == Gone::replacedByAFile) {
                // With the folder removed there is nowhere the audio survived, so no kept file is
                // named.
                EXPECT_EQ(error.keptFile, std::nullopt);
            } else {
                const std::filesystem::path kept = renamed / partialName;
                EXPECT_EQ(error.keptFile, kept);
                EXPECT_TRUE(error.description.ends_with(". The recording was kept as \u201C" + kept.string() +
                                                        "\u201D."))
                    << error.description;
                EXPECT_EQ(contents(kept), expected);
            }
            // The blocking file is removed so that the next round can create the folder again.
            std::filesystem::remove(recordings);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(finished));
        const auto saved = std::get<std::filesystem::path>(finished);
        EXPECT_EQ(saved.parent_path(), recordings);
        EXPECT_EQ(contents(saved), expected);
        if (gone == Gone::fileRenamedByTheUser) {
            // The user's copy is theirs to keep.
            EXPECT_EQ(test::filesIn(recordings).size(), 2u);
            // The user's renamed file holds the whole stream too, and the saved copy is separate
            // from it.
            EXPECT_EQ(contents(recordings / "keep.mp3"), expected);
        } else {
            EXPECT_EQ(test::filesIn(recordings), std::vector{saved});
        }
        if (gone == Gone::renamed) {
            // After a rename, the partial file leaves the renamed folder rather than staying there
            // as a second copy.
            EXPECT_TRUE(test::filesIn(renamed).empty()) << "one copy of the audio is enough";
        }
    }
}

TEST_F(RecordingFiles, StartNeedsTheOfferedFormat)
{
    const struct {
        std::optional<std::string> contentType;  // none: no response yet
        std::string extension;
    } cases[] = {
        {std::nullopt, "mp3"},
        {"audio/aac", "mp3"},
        // The codec is known only once its headers are complete.
        {"audio/ogg", "opus"},
    };
    // Each case is refused with the same message and leaves nothing in the folder.
    for (const auto& testCase : cases) {
        if (testCase.contentType)
            respond(testCase.contentType, Kind::continuous, 1);
        EXPECT_EQ(start(testCase.extension),
                  BroadcastRecordingCaptureError{"The stream format is not available for recording."});
        EXPECT_TRUE(filesInFolder().empty());
    }
    respond("audio/aac", Kind::continuous, 2);
    ASSERT_EQ(start("aac"), std::nullopt);
    // A second start while one is active is refused.
    EXPECT_EQ(start("aac"), BroadcastRecordingCaptureError{"A recording is already active."});
    // A recording with no audio sent leaves no file behind.
    finishRecording();
    EXPECT_TRUE(filesInFolder().empty());
    // A finish with no active session reports that instead of a file.
    EXPECT_EQ(finishRecording(),
              BroadcastRecordingFinish(BroadcastRecordingCaptureError{"There is no active recording."}));
}

TEST_F(RecordingFiles, AnUnwritableFolderRefusesTheStart)
{
    respond("audio/mpeg", Kind::continuous, 1);
    const auto result = onQueue([&] {
        // A destination that does not exist refuses the start outright, unlike a folder that goes
        // away in the middle of a recording.
        return capture.start("mp3",
                             std::make_unique<RecordingDestinationAccess>(folder.path() / "missing", nullptr), "Jazz",
                             std::chrono::system_clock::now());
    });
    EXPECT_EQ(result, BroadcastRecordingCaptureError{"The recordings folder is not writable."});
}

TEST_F(RecordingFiles, AnOggRecordingNeedsAnAudioPage)
{
    const auto opus = test::encodeToneFixture("opus", 1.0);
    ASSERT_FALSE(opus.empty());
    // Only the header pages: up to the first page whose granule position is set.
    respond("audio/ogg", Kind::continuous, 1);
    const std::size_t headerLength = [&] {
        std::size_t offset = 0;
        for (int page = 0; page < 2; ++page) {
            // Byte 26 of an Ogg page is its segment count, and the lacing values that follow it
            // are summed. For example, one segment of 19 bytes gives 27 + 1 + 19 = 47 bytes.
            const std::size_t segments = opus[offset + 26];
            std::size_t length = 27 + segments;
            for (std::size_t i = 0; i < segments; ++i)
                length += opus[offset + 27 + i];
            offset += length;
        }
        return offset;
    }();
    // Only the two header pages are sent, so no audio page follows them.
    send(std::vector<std::uint8_t>(opus.begin(), opus.begin() + std::ptrdiff_t(headerLength)), 1);
    ASSERT_EQ(start("opus"), std::nullopt);
    const auto finished = finishRecording();
    EXPECT_EQ(finished, BroadcastRecordingFinish(BroadcastRecordingCaptureError{
                            "The Ogg stream did not provide a complete audio page."}));
    EXPECT_TRUE(filesInFolder().empty());
}

TEST(RecordingValidation, AnAnswerTooLateRejectsTheFile)
{
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The check blocks past the 20 ms limit, so answeredWithin gives up and returns false.
    EXPECT_FALSE(answeredWithin(
        [released, finished] {
            while (!released->load())
                std::this_thread::yield();
            finished->store(true);
            return true;
        },
        std::chrono::milliseconds(20)));
    // The check is released, and the test waits for it to finish so that no thread is still
    // spinning when the test ends; the shared pointers keep both flags alive for it.
    released->store(true);
    while (!finished->load())
        std::this_thread::yield();
    // A check that answers at once, well within the limit, counts as an answer.
    EXPECT_TRUE(answeredWithin([] { return true; }, std::chrono::milliseconds(10'000)));
}

TEST(RecordingValidation, TheDefaultValidatorFindsAudio)
{
    test::TempDir folder;
    const auto mp3 = test::encodeToneFixture("mp3", 1.0);
    ASSERT_FALSE(mp3.empty());
    const auto audio = folder.writeFile("tone.mp3", std::string(mp3.begin(), mp3.end()));
    const auto text = folder.writeFile("text.mp3", std::string(4000, 'x'));
    // A real mp3 fixture passes, while 4,000 bytes of text fail both as mp3 and as opus.
    EXPECT_TRUE(defaultRecordingValidator(audio, "mp3"));
    EXPECT_FALSE(defaultRecordingValidator(text, "mp3"));
    EXPECT_FALSE(defaultRecordingValidator(text, "opus"));
    // A stop callback that answers true rejects even valid audio.
    EXPECT_FALSE(defaultRecordingValidator(audio, "mp3", [] { return true; })) << "asked to stop";
}

// A quitting program does not wait out the limit for a check that takes long.
TEST(RecordingValidation, AStopRequestEndsTheWaitForAnAnswer)
{
    // The check answers only when the test is over, whichever way it ends.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // Counts how often the stop callback is asked; it answers stop on the third call.
    int asked = 0;
    const bool answer = answeredWithin(
        [released] {
            released.wait();
            return true;
        },
        std::chrono::minutes(1), [&asked] { return ++asked >= 3; });
    // The blocked check is released only after answeredWithin has returned, so that its thread can
    // end.
    release.set_value();
    EXPECT_FALSE(answer);
    EXPECT_EQ(asked, 3) << "asked while it waits, and no more once it said stop";
}

// A recording whose name is taken is saved beside it under the first free numbered name,
// never over another file.
TEST(RecordingFileMove, ATakenNameGivesTheNextFreeNameBesideIt)
{
    // Reads a whole file as bytes.
    const auto textOf = [](const std::filesystem::path& file) {
        std::ifstream stream(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    };
    const std::string recorded = "Jazz \u2014 2026-12-17 10.03.39 \u2014 7ED1EB6E";
    const struct {
        std::string wanted;
        std::vector<std::string> taken;
        std::string savedAs;
    } cases[] = {
        {recorded + ".mp3", {}, recorded + ".mp3"},
        {recorded + ".mp3", {recorded + ".mp3"}, recorded + " (2).mp3"},
        {recorded + ".mp3", {recorded + ".mp3", recorded + " (2).mp3", recorded + " (3).mp3"}, recorded + " (4).mp3"},
        {recorded + ".mp3", {recorded + ".mp3", recorded + " (3).mp3"}, recorded + " (2).mp3"},
        {"Radio 1.5 FM.opus", {"Radio 1.5 FM.opus"}, "Radio 1.5 FM (2).opus"},
        {"Radio", {"Radio"}, "Radio (2)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.savedAs);
        // Each row starts in a fresh folder.
        const test::TempDir folder("tovalune-free-name");
        const auto from = folder.writeFile(".recording.partial.mp3", "audio");
        for (const std::string& name : row.taken)
            folder.writeFile(name, "taken " + name);
        const auto moved = moveToFreeName(from, folder.file(row.wanted));
        ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(moved)) << std::get<int>(moved);
        EXPECT_EQ(std::get<std::filesystem::path>(moved), folder.file(row.savedAs));
        EXPECT_EQ(textOf(folder.file(row.savedAs)), "audio");
        EXPECT_FALSE(std::filesystem::exists(from));
        for (const std::string& name : row.taken)
            EXPECT_EQ(textOf(folder.file(name)), "taken " + name);
    }

    // A link in the way is a taken name, never followed.
    const test::TempDir folder("tovalune-free-name");
    const auto from = folder.writeFile(".recording.partial.mp3", "audio");
    // The link points to a file that does not exist; its name still counts as taken.
    std::filesystem::create_symlink(folder.file("elsewhere.mp3"), folder.file("Jazz.mp3"));
    EXPECT_EQ(moveToFreeName(from, folder.file("Jazz.mp3")),
              (std::variant<std::filesystem::path, int>(folder.file("Jazz (2).mp3"))));
    // The target of the link is never created, so the link was not followed.
    EXPECT_FALSE(std::filesystem::exists(folder.file("elsewhere.mp3")));

    // Errors: the file to move is gone; every name tried is taken (the file stays).
    EXPECT_EQ(moveToFreeName(from, folder.file("Other.mp3")), (std::variant<std::filesystem::path, int>(ENOENT)));
    const auto again = folder.writeFile(".again.partial.mp3", "audio");
    // Number 1 stands for the plain name, so this fills every name that moveToFreeName tries.
    for (int number = 1; number <= kFreeNameAttempts; ++number)
        folder.writeFile(number == 1 ? "Full.mp3" : "Full (" + std::to_string(number) + ").mp3", "");
    // With every name taken it gives EEXIST, and the source keeps its audio.
    EXPECT_EQ(moveToFreeName(again, folder.file("Full.mp3")), (std::variant<std::filesystem::path, int>(EEXIST)));
    EXPECT_EQ(textOf(again), "audio");
}

}  // namespace
}  // namespace tovalune
