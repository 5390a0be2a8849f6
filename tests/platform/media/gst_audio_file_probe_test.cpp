#include <gtest/gtest.h>

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/gst_audio_file_probe.h"
#include "support/encoded_audio_fixtures.h"
#include "support/found_media_type.h"
#include "support/temp_dir.h"

namespace tovalune::platform {
namespace {

std::filesystem::path writeDecodedFile(const test::TempDir& folder, const std::vector<std::uint8_t>& bytes)
{
    const std::filesystem::path file = folder.file("recording.mp3");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// The media type GStreamer takes the bytes for; empty when it finds none.
// An MP3 cut so that it begins with "[" is taken for LRC subtitles; the subtitle parser
// finds no text in it, so nothing ever flows, not even the end of the stream.
TEST(DecodeFirstAudio, AFileTypedAsSomethingElseGivesNoAnswerWithoutWaitingOutTheLimit)
{
    const std::vector<std::uint8_t> mp3 = test::encodeToneFixture("mp3", 1.0);
    ASSERT_FALSE(mp3.empty());
    std::vector<std::uint8_t> cut{'['};
    cut.insert(cut.end(), mp3.begin(), mp3.end());
    ASSERT_EQ(test::foundMediaType(cut), "application/x-subtitle-lrc");
    const test::TempDir folder("tovalune-decode-probe");
    const std::filesystem::path file = writeDecodedFile(folder, cut);

    // The limit lies far beyond the test's own timeout. Should no answer come, a generous
    // deadline ends the wait through the stop request, and the test fails here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool deadlinePassed = false;
    const AudioDecoding answer = decodeFirstAudio(file, std::chrono::minutes(10), [&] {
        deadlinePassed = std::chrono::steady_clock::now() >= deadline;
        return deadlinePassed;
    });
    EXPECT_EQ(answer, AudioDecoding::unknown) << "a file typed wrongly may hold good audio";
    EXPECT_FALSE(deadlinePassed) << "answered as soon as no audio stream could come";
}

TEST(DecodeFirstAudio, AStopRequestEndsTheDecodingWithoutAnAnswer)
{
    const test::TempDir folder("tovalune-decode-probe");
    const std::filesystem::path file = writeDecodedFile(folder, test::encodeToneFixture("mp3", 1.0));
    EXPECT_EQ(decodeFirstAudio(file, std::chrono::minutes(1)), AudioDecoding::decodes);
    EXPECT_EQ(decodeFirstAudio(file, std::chrono::minutes(1), [] { return true; }), AudioDecoding::unknown);
}

}  // namespace
}  // namespace tovalune::platform
