/*
 * Drives launch and shut-down, and routes notification responses to the status-bar controller.
 * handleNotificationResponse copies a response into a PendingNotificationAction and posts it to
 * the main thread. There, dispatchNotificationAction either routes it at once or keeps it as the
 * single pending action. applicationDidFinishLaunching routes that kept action right after making
 * and starting the controller.
 */
#include "shell/program/app_delegate.h"

#include <utility>

#include "library/model_container.h"
#include "platform/desktop/termination_signals.h"
#include "shell/about/onboarding_state.h"
#include "shell/playback/station_player.h"

namespace tovalune {

AppDelegate::AppDelegate(MainThread& mainThread, QObject* parent) : QObject(parent), mainThread_(mainThread) {}

// The controller goes before the container and the player it uses.
AppDelegate::~AppDelegate()
{
    statusBarController_.reset();
}

void AppDelegate::applicationDidFinishLaunching(const OnboardingStateFactory& makeOnboardingState,
                                                const ControllerFactory& makeController)
{
    // SIGPIPE is ignored before the early return, so it happens even when no controller can be
    // made.
    platform::ignoreBrokenPipeSignal();
    // Without a container and a player no controller is made. Responses then stay kept and are
    // never routed.
    if (!modelContainer_ || player_ == nullptr)
        return;
    std::shared_ptr<OnboardingState> onboardingState = makeOnboardingState();
    statusBarController_ = makeController(modelContainer_, *player_, std::move(onboardingState));
    statusBarController_->start();
    if (pendingNotificationAction_) {
        // The kept action is cleared before it is routed, so it runs only once.
        const PendingNotificationAction action = *std::exchange(pendingNotificationAction_, std::nullopt);
        performNotificationRoute(routeNotificationAction(action), *statusBarController_);
    }
}

void AppDelegate::applicationWillTerminate()
{
    // Before a player is set, termination does nothing.
    if (player_ != nullptr)
        player_->stop();
}

void AppDelegate::handleNotificationResponse(platform::NotificationResponse response)
{
    PendingNotificationAction action{
        .identifier = std::move(response.actionIdentifier),
        .trackIdentifier = std::move(response.userInfo.trackIdentifier),
        .recordingFilename = std::move(response.userInfo.recordingFilename),
        .isRecordingNotification = response.userInfo.isRecordingNotification,
        .activationToken = std::move(response.activationToken),
    };
    // The action is moved into the job, which carries it to the main thread.
    mainThread_.post(this, [this, action = std::move(action)]() mutable {
        dispatchNotificationAction(std::move(action));
    });
}

void AppDelegate::dispatchNotificationAction(PendingNotificationAction action)
{
    if (!statusBarController_) {
        // A newer response replaces any response that is already kept.
        pendingNotificationAction_ = std::move(action);
        return;
    }
    performNotificationRoute(routeNotificationAction(action), *statusBarController_);
}

} // namespace tovalune
