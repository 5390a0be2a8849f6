#pragma once

// The Settings window's form: launch at login and cloud sync (with the restart it needs),
// song notifications, the daily directory refresh, and the recordings folder with its
// notifications. Switches write their settings at once; everything else in the program reads
// the same keys. Each time the form is shown it reads the login item and whether a
// notification service runs. Main thread only.

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "concurrency/main_thread.h"
#include "platform/desktop/folder_chooser.h"
#include "platform/desktop/login_item.h"
#include "platform/desktop/program_launcher.h"
#include "platform/settings/user_defaults.h"
#include "recording/broadcast_recording_state.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

namespace tovalune {

namespace platform {
class NotificationCenter;
class UrlOpener;
} // namespace platform

class CloudSyncStatus;
class MiddleElidedLabel;
class RecordingDestinationStore;
class SettingsNote;

class SettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 590;

    static constexpr std::string_view kTrackNotificationsKey = "TrackChangeNotifications";
    static constexpr std::string_view kRecordingNotificationsKey = "RecordingNotifications";
    static constexpr std::string_view kDirectoryRefreshKey = "stationDirectoryAutomaticRefreshEnabled";
    static constexpr std::string_view kSyncKey = "iCloudSyncEnabled";
    static constexpr std::string_view kRelaunchArgument = "-RelaunchedForSync";

    struct Services {
        // The standard settings.
        std::shared_ptr<platform::UserDefaults> defaults;
        // Must outlive the view, like every reference and pointer below.
        MainThread& mainThread;
        RecordingDestinationStore& recordingDestination;
        // Whether this system can sync at all; without it the sync switch is only shown.
        bool hasCloudSync = false;
        // None: no state to show.
        CloudSyncStatus* cloudSync = nullptr;
        bool isSyncEnabledForThisLaunch = false;
        // False under a test runner and in UI-testing launches: no restart is offered.
        bool offersRelaunch = true;
        // Where permission is asked; none: there is nothing to ask.
        platform::NotificationCenter* notificationCenter = nullptr;
        // Whether a notification service is there to show ours.
        std::function<bool()> hasNotificationService;
        // Asked each time the view is shown: added to the note under the song-notification
        // switch; none (or no function): songs are identified.
        std::function<std::optional<std::string>()> songIdentificationNote;
        std::unique_ptr<platform::LoginItem> loginItem;
        std::unique_ptr<platform::FolderChooser> folderChooser;
        // Opens the recordings folder; none: nothing opens.
        platform::UrlOpener* urlOpener = nullptr;
        std::unique_ptr<platform::ProgramLauncher> launcher;
        // The program started anew by the relaunch.
        std::string programPath;
        // Ends this run the ordinary way.
        std::function<void()> quit;
    };

    explicit SettingsView(Services services, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The recorder's latest state: the folder cannot change while it records.
    void setRecordingState(const BroadcastRecordingState& state);

    void setLaunchAtLogin(bool enabled);
    void refreshLaunchAtLogin();
    void refreshNotificationPermission();
    void chooseRecordingFolder();
    void showRecordingFolder();
    void restoreDefaultRecordingFolder();
    void relaunchForSync();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSongIdentificationNote();
    QWidget* makeGeneralSection();
    QWidget* makeTrackSection();
    QWidget* makeDirectorySection();
    QWidget* makeRecordingsSection();
    QCheckBox* settingSwitch(const QString& title, const char* objectName, std::string_view key);
    void requestNotificationPermission(bool forRecordings);
    void reloadSettings();
    void refreshForm();

    Services services_;
    bool launchAtLoginEnabled_ = false;
    std::optional<std::string> launchAtLoginMessage_;
    std::optional<std::string> recordingFolderMessage_;
    bool notificationsDenied_ = false;
    std::optional<std::string> songIdentificationNote_;
    BroadcastRecordingState recordingState_;
    platform::UserDefaults::Subscription settingsSubscription_;

    QCheckBox* launchAtLogin_ = nullptr;
    SettingsNote* launchAtLoginNote_ = nullptr;
    QCheckBox* sync_ = nullptr;
    QWidget* syncRestartRow_ = nullptr;
    SettingsNote* syncRestartText_ = nullptr;
    SettingsNote* syncStatus_ = nullptr;
    QCheckBox* trackNotifications_ = nullptr;
    SettingsNote* trackNotificationsNote_ = nullptr;
    QCheckBox* directoryRefresh_ = nullptr;
    MiddleElidedLabel* folderPath_ = nullptr;
    QWidget* folderButtons_ = nullptr;
    QPushButton* restoreDefault_ = nullptr;
    SettingsNote* folderStatus_ = nullptr;
    QCheckBox* recordingNotifications_ = nullptr;
    SettingsNote* recordingNotificationsWarning_ = nullptr;
};

} // namespace tovalune
