#pragma once

// Whether a finished recording file is worth keeping. Ogg files are read back page by
// page; every other format must show an audio stream to GStreamer's discoverer within
// the time limit.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace tovalune {

// True: stop as soon as possible (the program quits). Empty: never.
using StopRequest = std::function<bool()>;

// A file and the extension of its format ("mp3", "aac", "ts", "mp4", "opus", "ogg"). A check
// that is asked to stop answers false.
using RecordingValidator = std::function<bool(const std::filesystem::path& file, std::string_view fileExtension,
                                              const StopRequest& shouldStop)>;

// The wait for the audio-stream check, on the queue where finished recordings are settled.
inline constexpr std::chrono::milliseconds kRecordingValidationTimeLimit{10'000};

bool defaultRecordingValidator(const std::filesystem::path& file, std::string_view fileExtension,
                               const StopRequest& shouldStop = {});

// Runs `check` on a thread of its own and returns its answer, or false when none came
// within `limit` or soon after `shouldStop` said stop. A late answer is dropped; the check
// must own everything it uses.
bool answeredWithin(std::function<bool()> check, std::chrono::milliseconds limit,
                    const StopRequest& shouldStop = {});

}  // namespace tovalune
