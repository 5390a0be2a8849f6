#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tovalune {

// Shows a recording failure that no notification could show: its text, and the file that kept
// the audio recorded before it, if any.
using RecordingFailureFallback =
    std::function<void(const std::string& message, const std::optional<std::filesystem::path>& savedFile)>;

}  // namespace tovalune
