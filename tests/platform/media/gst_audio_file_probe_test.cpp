#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/media/gst_audio_file_probe.h"
#include "support/encoded_audio_fixtures.h"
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

TEST(DecodeFirstAudio, AStopRequestEndsTheDecodingWithoutAnAnswer)
{
    const test::TempDir folder("tovalune-decode-probe");
    const std::filesystem::path file = writeDecodedFile(folder, test::encodeToneFixture("mp3", 1.0));
    EXPECT_EQ(decodeFirstAudio(file, std::chrono::minutes(1)), AudioDecoding::decodes);
    EXPECT_EQ(decodeFirstAudio(file, std::chrono::minutes(1), [] { return true; }), AudioDecoding::unknown);
}

}  // namespace
}  // namespace tovalune::platform
