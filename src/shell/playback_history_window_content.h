#pragma once

// The Playback History window's content, made from the status bar's window context.

#include <memory>

class QWidget;

namespace tovalune {

struct PlaybackHistoryWindowContext;

std::unique_ptr<QWidget> makePlaybackHistoryContent(const PlaybackHistoryWindowContext& context);

} // namespace tovalune
