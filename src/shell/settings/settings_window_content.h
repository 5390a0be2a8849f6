#pragma once

// The Settings window's content for the program: the form with this system's login item,
// folder dialog and relaunch, following the recorder's state.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovalune {

namespace platform {
class NotificationCenter;
class UrlOpener;
class UserDefaults;
} // namespace platform

class BroadcastRecorder;
class CloudSyncStatus;
class LaunchMode;
class MainThread;

struct SettingsContentSources {
    // The standard settings.
    std::shared_ptr<platform::UserDefaults> defaults;
    // These must outlive the content.
    MainThread& mainThread;
    BroadcastRecorder& recorder;
    CloudSyncStatus& cloudSync;
    const LaunchMode& launch;
    platform::NotificationCenter* notificationCenter = nullptr;
    // Whether a notification service is running now.
    std::function<bool()> hasNotificationService;
    platform::UrlOpener* urlOpener = nullptr;
    // Asked each time the form is shown: added to the song notifications' note; none (or no
    // function): songs are identified.
    std::function<std::optional<std::string>()> songIdentificationNote;
};

std::unique_ptr<QWidget> makeSettingsContent(const SettingsContentSources& sources);

} // namespace tovalune
