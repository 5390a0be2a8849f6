#pragma once

// The program: the objects that live for the whole run, built in launch order (logging, the
// wait for a previous instance after a sync relaunch, the claim to be the one instance, the
// store, the one player, the cloud-sync wiring), then the launch steps around Qt's main loop
// and the shut-down that stops the player.

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/application_beeper.h"
#include "platform/desktop/message_box_alert_presenter.h"
#include "platform/desktop/message_box_window_alert_presenter.h"
#include "platform/desktop/xdg_url_opener.h"
#include "platform/desktop/posted_notifications.h"

class QApplication;

namespace tovalune {

class AppDelegate;
class LaunchMode;
class ModelContainer;
class OnboardingState;
class QtMainThread;
class RadioPlayer;
class RadioStationPlayer;
class SharedStatusItem;
class StatusBarController;

namespace platform {
class FreedesktopNotificationActions;
class FreedesktopNotificationCenter;
class MprisNowPlayingCenter;
class PortalAppearance;
class PortalReduceMotion;
class RecognitionSessionFactory;
class SingleInstance;
class TerminationSignals;
class UserDefaults;
} // namespace platform

namespace recognition {
class SharedLoaderArtworkSources;
}

class SorrelkinApp {
public:
    // Forces the dark appearance for the whole run (UI tests).
    static constexpr std::string_view kDarkAppearanceArgument = "-UITestingDarkAppearance";
    // A second start whose request the running instance did not answer.
    static constexpr int kInstanceDidNotAnswerExitStatus = 2;

    // Sets up logging and decides the launch; run() does the rest.
    explicit SorrelkinApp(QApplication& application);
    ~SorrelkinApp();

    SorrelkinApp(const SorrelkinApp&) = delete;
    SorrelkinApp& operator=(const SorrelkinApp&) = delete;

    // Becomes the one instance and opens the store, finishes launching, runs the main loop
    // until the program quits, and shuts down; returns the exit status. When another instance
    // runs, asks it to open its menu and returns 0 at once. When the store cannot be opened,
    // tells the user and returns non-zero.
    int run();

    // Called by the settings mirror when another device switched a synced setting on.
    static void requestPermissionForRemoteEnable(const std::string& key);

private:
    // None when this process goes on; else its exit status, as another instance runs.
    std::optional<int> becomeTheOnlyInstance();
    void openMenuForAnotherStart();
    void buildRunObjects();
    void applicationWillFinishLaunching();
    std::unique_ptr<StatusBarController> makeStatusBarController(std::shared_ptr<OnboardingState> onboardingState);

    QApplication& application_;
    std::unique_ptr<QtMainThread> mainThread_;
    std::shared_ptr<platform::UserDefaults> standardDefaults_;
    const LaunchMode* launch_ = nullptr;
    bool forcesDarkAppearance_ = false;
    std::unique_ptr<platform::SingleInstance> singleInstance_;
    std::shared_ptr<ModelContainer> modelContainer_;
    std::unique_ptr<RadioPlayer> radioPlayer_;
    std::unique_ptr<RadioStationPlayer> player_;

    std::unique_ptr<platform::TerminationSignals> terminationSignals_;
    std::unique_ptr<platform::MprisNowPlayingCenter> nowPlayingCenter_;
    std::unique_ptr<recognition::SharedLoaderArtworkSources> artworkSources_;
    std::unique_ptr<platform::PortalAppearance> appearance_;
    std::unique_ptr<platform::PortalReduceMotion> reduceMotion_;
    // The player's; the About window acknowledges the service only when it is available.
    std::shared_ptr<platform::RecognitionSessionFactory> recognitionSessions_;
    platform::MessageBoxAlertPresenter alerts_;
    platform::MessageBoxWindowAlertPresenter windowAlerts_;
    platform::ApplicationBeeper beeper_;
    platform::XdgUrlOpener urlOpener_;
    platform::PostedNotifications postedNotifications_;
    std::unique_ptr<platform::FreedesktopNotificationActions> notificationActions_;
    std::unique_ptr<platform::FreedesktopNotificationCenter> notificationCenter_;
    // Last: the controller it owns goes first, before everything it uses.
    std::unique_ptr<AppDelegate> appDelegate_;
    // The controller's tray item (owned by the controller); null until it exists.
    SharedStatusItem* statusItem_ = nullptr;
    bool menuRequestedBeforeLaunch_ = false;
};

} // namespace tovalune
