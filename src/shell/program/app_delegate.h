#pragma once

// Takes the program through its launch and shut-down: when launch has finished it makes and
// starts the one status-bar controller and acts on a notification response that came before
// it; when the program ends it stops the player. It also receives the responses to our
// desktop notifications and acts on them by the routing table. Main thread only.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "concurrency/main_thread.h"
#include "platform/desktop/notification_response.h"
#include "shell/program/notification_action_route.h"
#include "shell/tray/status_bar_commands.h"

namespace tovalune {

class ModelContainer;
class OnboardingState;
class StationPlayer;

class AppDelegate final : public QObject {
    Q_OBJECT

public:
    using ControllerFactory = std::function<std::unique_ptr<StatusBarCommands>(
        std::shared_ptr<ModelContainer>, StationPlayer&, std::shared_ptr<OnboardingState>)>;
    using OnboardingStateFactory = std::function<std::shared_ptr<OnboardingState>()>;

    // `mainThread` must outlive the delegate.
    explicit AppDelegate(MainThread& mainThread, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Set by the application before launch finishes; the player must outlive the delegate.
    void setModelContainer(std::shared_ptr<ModelContainer> container) { modelContainer_ = std::move(container); }
    void setPlayer(StationPlayer* player) { player_ = player; }

    // Ignores SIGPIPE, then, when the container and the player are set, makes the controller,
    // starts it and acts on the notification response kept until then.
    void applicationDidFinishLaunching(const OnboardingStateFactory& makeOnboardingState,
                                       const ControllerFactory& makeController);
    // Stops the player: a running recording is finished, the stream and recognition end.
    void applicationWillTerminate();

    // A response to one of our notifications, on any thread: acted upon in a main-thread
    // job, or kept (the latest one only) while the controller does not exist yet.
    void handleNotificationResponse(platform::NotificationResponse response);
    // The main-thread half of the above.
    void dispatchNotificationAction(PendingNotificationAction action);

    StatusBarCommands* statusBarController() const { return statusBarController_.get(); }
    const std::optional<PendingNotificationAction>& pendingNotificationAction() const
    {
        return pendingNotificationAction_;
    }

private:
    MainThread& mainThread_;
    std::shared_ptr<ModelContainer> modelContainer_;
    StationPlayer* player_ = nullptr;
    std::unique_ptr<StatusBarCommands> statusBarController_;
    std::optional<PendingNotificationAction> pendingNotificationAction_;
};

} // namespace tovalune
