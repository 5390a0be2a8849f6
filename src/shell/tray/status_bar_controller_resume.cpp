// StatusBarController: the network path and wake from sleep, which resume the wanted station.

#include "shell/tray/status_bar_controller.h"

namespace tovalune {

void StatusBarController::observeNetworkAndSleep()
{
    if (pathMonitor_) {
        pathMonitor_->start([this](bool isSatisfied) {
            mainThread_.post(this, [this, isSatisfied] { networkAvailabilityChanged(isSatisfied); });
        });
    }
    if (sleepWatcher_) {
        connect(sleepWatcher_.get(), &platform::LogindSleepWatcher::aboutToSleep, this,
                [this] { mainThread_.post(this, [this] { handleSleep(); }); });
        connect(sleepWatcher_.get(), &platform::LogindSleepWatcher::didWake, this,
                [this] { mainThread_.post(this, [this] { handleWake(); }); });
    }
}

void StatusBarController::networkAvailabilityChanged(bool isAvailable)
{
    autoResume_->networkAvailabilityChanged(isAvailable);
}

void StatusBarController::handleSleep()
{
    // The player still reads as playing while the computer sleeps; that time is no listening.
    if (reviewPrompt_)
        reviewPrompt_->tracker().setPlaying(false);
}

void StatusBarController::handleWake()
{
    if (reviewPrompt_)
        reviewPrompt_->tracker().setPlaying(player_.isPlaying());
    autoResume_->handleWake();
}

} // namespace tovalune
