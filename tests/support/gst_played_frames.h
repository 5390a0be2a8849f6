#pragma once

// What a player plays from a file: a playbin, which follows chained Ogg streams from one to
// the next, where a fixed demuxer pipeline stops at the first stream's end.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tovalune::test {

// The number of stereo 48 kHz sample frames a playbin plays from the file; none on a
// pipeline error.
std::optional<std::uint64_t> playedSampleFrames(const std::filesystem::path& file);

}  // namespace tovalune::test
