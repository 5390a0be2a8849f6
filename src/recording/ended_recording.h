#pragma once

// A recording whose writing has ended, and the settling of its file: brought back into its
// folder when the folder went away, synced, checked, and moved to a free final name. Settling
// takes seconds (the check and the decoding), so it runs away from the capture's queue and
// from the main thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "recording/recording_destination_access.h"
#include "recording/recording_file.h"
#include "recording/recording_validation.h"

namespace tovalune {

// A shorter file holds no useful audio.
inline constexpr std::uint64_t kMinimumRecordingBytes = 1'024;
inline constexpr std::string_view kNoPlayableAudio = "The stream did not provide enough playable audio.";
inline constexpr std::string_view kDestinationExists = "A file with the generated name already exists.";
inline constexpr std::string_view kFolderNotMadeAgainPrefix =
    "The recordings folder was removed while recording and could not be made again: ";
inline constexpr std::string_view kNotCopiedBackPrefix =
    "The recordings folder was removed while recording, and the audio could not be saved into it again: ";
inline constexpr std::string_view kQuitBeforeChecked = "The program quit before the recording was checked.";
// Why a file is left under its partial name, as logged.
inline constexpr std::string_view kLeftForNextStart = "the program quit before it was checked";

// Why the capture could not start or finish a recording file.
struct BroadcastRecordingCaptureError {
    std::string description;
    // Set: the audio is still there, in this file (the description says so).
    std::optional<std::filesystem::path> keptFile{};

    friend bool operator==(const BroadcastRecordingCaptureError&, const BroadcastRecordingCaptureError&) = default;
};
using BroadcastRecordingFinish = std::variant<std::filesystem::path, BroadcastRecordingCaptureError>;

struct EndedRecording {
    std::string stationName;
    std::string fileExtension;
    std::filesystem::path partialURL;
    std::filesystem::path finalURL;
    // Still open and locked: it holds the audio even when its folder has gone.
    RecordingFile file;
    // Keeps the folder usable until the file is settled.
    std::unique_ptr<RecordingDestinationAccess> destinationAccess;
    std::uint64_t bytesWritten = 0;
    // Why the Ogg stream could not be ended by its writer; the file is then ended after its
    // last whole page.
    std::optional<std::string> oggFailure;
};

// Why a file could not be moved to a final name: the text shown.
std::string moveFailureDescription(int error);

// The final file, or why there is none. `shouldStop` is asked between the steps and by the
// check; a file it stops stays under its partial name for the next start.
BroadcastRecordingFinish settleRecording(EndedRecording& ended, const RecordingValidator& validator,
                                         const StopRequest& shouldStop = {});

}  // namespace tovalune
