#pragma once

// The Radio Stations window's content, made from the status bar's window context.

#include "shell/windows/window_contents.h"

namespace tovalune {

namespace platform {
class UrlOpener;
} // namespace platform

// Links in the window open through `opener`, which outlives every window.
WindowContents::Factory<StationsWindowContext> stationsContent(platform::UrlOpener& opener);

} // namespace tovalune
