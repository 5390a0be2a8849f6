#pragma once

// Whether a finished recording file is worth keeping. Ogg files are read back page by
// page; every other format must show an audio stream to GStreamer's discoverer within
// the time limit.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace tovalune {

// Asked by long work; true: stop as soon as possible. Empty: never.
using StopRequest = std::function<bool()>;

// A file and the extension of its format ("mp3", "aac", "ts", "mp4", "opus", "ogg").
using RecordingValidator = std::function<bool(const std::filesystem::path& file, std::string_view fileExtension)>;

// The wait for the audio-stream check; it holds the capture's queue and, through the
// recorder's stop, the main thread.
inline constexpr std::chrono::milliseconds kRecordingValidationTimeLimit{10'000};

bool defaultRecordingValidator(const std::filesystem::path& file, std::string_view fileExtension);

// Runs `check` on a thread of its own and returns its answer, or false when none came
// within `limit`. A late answer is dropped; the check must own everything it uses.
bool answeredWithin(std::function<bool()> check, std::chrono::milliseconds limit);

}  // namespace tovalune
