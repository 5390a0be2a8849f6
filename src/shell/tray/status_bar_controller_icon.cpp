/*
 * Chooses the tray icon and its tooltip from player state, with recording taking priority over
 * playback status in both. A flash set by flashIcon overrides every other image until its delayed
 * task clears isFlashing_ and calls updateStatusIcon again. State changes that arrive during a
 * flash reach the icon only after it ends.
 */
#include "shell/tray/status_bar_controller.h"

namespace tovalune {

namespace {

constexpr std::string_view kToolTipPrefix = "Tovalune — ";

} // namespace

// Recording comes first. A playing station gets a two-line tip only while a track title is known;
// otherwise the status supplies its own text.
std::string StatusBarController::statusToolTip() const
{
    const BroadcastRecordingState recording = player_.recordingState();
    if (recording.isRecording())
        return std::string(kToolTipPrefix) + "recording " + recording.stationName();
    const PlaybackStatus& status = player_.playbackStatus();
    const std::optional<std::string> title = player_.currentTrackTitle();
    if (status.statusCase() == PlaybackStatus::Case::playing && title)
        return std::string(kToolTipPrefix) + status.stationName() + "\n" + *title;
    return status.statusItemToolTip();
}

void StatusBarController::updateStatusIcon()
{
    // Skipping loses nothing, because the flash's delayed task calls this method again when the
    // flash ends.
    if (isFlashing_)
        return;
    if (player_.recordingState().isRecording()) {
        connectionIconAnimationTask_->cancel();
        statusItem_->setImage(platform::StatusItemImage{"record.circle.fill", "Recording broadcast"});
        return;
    }
    switch (player_.playbackStatus().statusCase()) {
    case PlaybackStatus::Case::connecting:
        startConnectionAnimation("Connecting");
        return;
    case PlaybackStatus::Case::waiting:
        startConnectionAnimation("Buffering");
        return;
    case PlaybackStatus::Case::playing:
    case PlaybackStatus::Case::failed:
    case PlaybackStatus::Case::stopped:
        connectionIconAnimationTask_->cancel();
        showDefaultStatusIcon();
        return;
    }
}

void StatusBarController::startConnectionAnimation(const std::string& description)
{
    connectionIconAnimationTask_->start(description);
}

void StatusBarController::showDefaultStatusIcon()
{
    statusItem_->setImage(platform::StatusItemImage{{}, std::string(kAppName)});
}

void StatusBarController::flashIcon(const std::string& symbolName, const std::string& accessibilityDescription)
{
    // Cancels any earlier flash so its pending task cannot end this one early.
    iconFlashTask_.cancel();
    connectionIconAnimationTask_->cancel();
    isFlashing_ = true;
    statusItem_->setImage(platform::StatusItemImage{symbolName, accessibilityDescription});
    iconFlashTask_ = mainThread_.postDelayed(kIconFlashDuration, [this] {
        isFlashing_ = false;
        updateStatusIcon();
    });
}

} // namespace tovalune
