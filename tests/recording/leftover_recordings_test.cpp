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
#include "recording/broadcast_recorder.h"
#include "recording/leftover_recordings.h"
#include "recording/recording_file.h"
#include "recording/recording_file_name.h"
#include "recording/recording_validation.h"
#include "folder_listing.h"
#include "support/encoded_audio_fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune {
namespace {

using Outcome = LeftoverRecording::Outcome;

const std::string kDash = " \u2014 ";

// The final name of a recording of `station` started at the fixed time with `code`.
std::string finalName(const std::string& station, const std::string& code, const std::string& extension)
{
    return station + kDash + "2026-12-16 13.05.09" + kDash + code + "." + extension;
}

std::string partialName(const std::string& station, const std::string& code, const std::string& extension)
{
    return partialRecordingFileName(finalName(station, code, extension), extension);
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& file : test::filesIn(folder))
        names.insert(file.filename().string());
    return names;
}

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
        EXPECT_EQ(finalNameOfPartialRecording(other), std::nullopt) << other;
    }
}

class LeftoverRecordingsTest : public ::testing::Test {
protected:
    test::TempDir folder{"tovalune-leftovers"};
};

TEST_F(LeftoverRecordingsTest, LeftoversAreSavedOrRemovedAndNothingIsOverwritten)
{
    const auto mp3 = test::encodeToneFixture("mp3", 2.0);
    ASSERT_FALSE(mp3.empty());
    // A complete recording cut off by a crash.
    writeBytes(folder.file(partialName("Jazz", "1A2B3C4D", "mp3")), mp3);
    // Bytes no player can read, and too few bytes.
    writeBytes(folder.file(partialName("Noise", "22222222", "aac")), std::vector<std::uint8_t>(4096, 0x5A));
    writeBytes(folder.file(partialName("Short", "33333333", "mp3")),
               std::vector<std::uint8_t>(mp3.begin(), mp3.begin() + 1000));
    // Its final name is taken by another file.
    writeBytes(folder.file(partialName("Taken", "44444444", "mp3")), mp3);
    folder.writeFile(finalName("Taken", "44444444", "mp3"), "someone else's file");
    // Not ours, or not a plain file.
    folder.writeFile(".notes.partial.mp3", "x");
    folder.writeFile("Talk.mp3", "x");
    std::filesystem::create_symlink(folder.file("Talk.mp3"), folder.file(partialName("Link", "55555555", "mp3")));

    auto sink = std::make_shared<platform::MemoryLogSink>();
    AppLog::configure(nullptr, sink);
    std::vector<LeftoverRecording> finished = finishLeftoverRecordings(folder.path(), &defaultRecordingValidator);
    AppLog::configure(nullptr, nullptr);

    std::sort(finished.begin(), finished.end(),
              [](const auto& a, const auto& b) { return a.partialFile < b.partialFile; });
    const std::string noAudio = "The stream did not provide enough playable audio.";
    const std::vector<LeftoverRecording> expected{
        {folder.file(partialName("Jazz", "1A2B3C4D", "mp3")), Outcome::saved,
         folder.file(finalName("Jazz", "1A2B3C4D", "mp3")), ""},
        {folder.file(partialName("Noise", "22222222", "aac")), Outcome::removed, {}, noAudio},
        {folder.file(partialName("Short", "33333333", "mp3")), Outcome::removed, {}, noAudio},
        {folder.file(partialName("Taken", "44444444", "mp3")), Outcome::kept, {},
         "A file with the generated name already exists."},
    };
    EXPECT_EQ(finished, expected);

    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{finalName("Jazz", "1A2B3C4D", "mp3"), partialName("Taken", "44444444", "mp3"),
                                     finalName("Taken", "44444444", "mp3"), ".notes.partial.mp3", "Talk.mp3",
                                     partialName("Link", "55555555", "mp3")}));
    EXPECT_EQ(readBytes(folder.file(finalName("Jazz", "1A2B3C4D", "mp3"))), mp3);
    EXPECT_EQ(readBytes(folder.file(finalName("Taken", "44444444", "mp3"))).size(), 19u);

    const std::vector<std::string> messages = sink->messages();
    const auto logged = [&messages](const std::string& text) {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    };
    EXPECT_TRUE(logged("unfinished recording saved path=" + folder.file(finalName("Jazz", "1A2B3C4D", "mp3")).string()));
    EXPECT_TRUE(logged("unfinished recording removed path=" +
                       folder.file(partialName("Noise", "22222222", "aac")).string() + " reason=" + noAudio));
    EXPECT_TRUE(logged("unfinished recording kept path=" +
                       folder.file(partialName("Taken", "44444444", "mp3")).string() +
                       " reason=A file with the generated name already exists."));
}

TEST_F(LeftoverRecordingsTest, TheFileOfARunningRecordingIsLeftAlone)
{
    const std::filesystem::path running = folder.file(partialName("Live", "66666666", "mp3"));
    auto opened = RecordingFile::create(running);
    ASSERT_TRUE(std::holds_alternative<RecordingFile>(opened));
    RecordingFile file = std::get<RecordingFile>(std::move(opened));
    ASSERT_FALSE(file.write(test::encodeToneFixture("mp3", 1.0)));

    EXPECT_TRUE(finishLeftoverRecordings(folder.path(), &defaultRecordingValidator).empty());
    EXPECT_TRUE(std::filesystem::exists(running));

    // Once its writer is gone (as after a crash), it is a leftover.
    file.close();
    const auto finished = finishLeftoverRecordings(folder.path(), &defaultRecordingValidator);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].outcome, Outcome::saved);
}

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
    EXPECT_EQ(recorder.state(), BroadcastRecordingState::idle()) << "nothing the user sees changes";
}

} // namespace
} // namespace tovalune
