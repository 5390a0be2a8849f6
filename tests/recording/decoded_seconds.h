/*
 * Decodes recording bytes, or a whole file, with the platform's batch audio decoder and returns
 * the duration in seconds. A decode error becomes a non-fatal test failure carrying the decoder's
 * description, and 0 is returned.
 */
#pragma once

// How many seconds of audio GStreamer decodes from a recording, for the recording tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "platform/media/gst_audio_batch_decoder.h"

namespace tovalune::test {

inline double decodedSeconds(const std::vector<std::uint8_t>& bytes, const std::string& extension)
{
    platform::GstAudioBatchDecoder decoder;
    const auto decoded = decoder.decode(bytes, extension);
    if (const auto* audio = std::get_if<platform::DecodedAudio>(&decoded))
        return audio->duration;
    ADD_FAILURE() << std::get<platform::AudioDecodeError>(decoded).description;
    return 0;
}

// Reads the whole file as binary; a file that cannot be opened reads as no bytes.
inline double decodedSeconds(const std::filesystem::path& file, const std::string& extension)
{
    std::ifstream in(file, std::ios::binary);
    return decodedSeconds(std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
                          extension);
}

}  // namespace tovalune::test
