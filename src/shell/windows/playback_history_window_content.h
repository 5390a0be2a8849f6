#pragma once

// The Playback History window's content, made from the status bar's window context.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/windows/window_contents.h"

class QWidget;

namespace tovalune {

namespace platform {
class UrlOpener;
class UserDefaults;
} // namespace platform

// What the favourites playlist keeps and opens, beyond the window context.
struct PlaybackHistoryContentSources {
    // Where the playlist's id is kept.
    std::shared_ptr<platform::UserDefaults> defaults;
    bool syncEnabledForThisLaunch = false;
    // Opens the music application when the playlist cannot be played from here; must
    // outlive the windows.
    platform::UrlOpener& opener;
    // Asked each time the window is shown: added to the empty history's text; none (or no
    // function): songs are identified.
    std::function<std::optional<std::string>()> songIdentificationNote{};
};

WindowContents::Factory<PlaybackHistoryWindowContext> playbackHistoryContent(PlaybackHistoryContentSources sources);

} // namespace tovalune
