#pragma once

// Tells the user on the desktop that a recording was saved ("Recording Saved", with a
// button that shows the file) or stopped ("Recording Stopped", with the same button when the
// audio recorded so far was saved).
// Both wait for the "RecordingNotifications" setting (off when absent). A stopped
// notification carries a fallback that runs on the main thread instead whenever the
// notification is not shown: the setting is off, there is no notification server, or
// posting fails. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/main_thread.h"

namespace tovalune::platform {
class NotificationCenter;
class UserDefaults;
}

namespace tovalune {

class RecordingNotifier {
public:
    static constexpr std::string_view kSettingKey = "RecordingNotifications";
    static constexpr std::string_view kSavedTitle = "Recording Saved";
    static constexpr std::string_view kStoppedTitle = "Recording Stopped";

    // `center` (may be null: nothing can be shown) and `mainThread` must outlive the notifier.
    RecordingNotifier(platform::NotificationCenter* center, std::shared_ptr<platform::UserDefaults> defaults,
                      MainThread& mainThread);

    // The server may come up after the recorder; null: nothing can be shown.
    void setCenter(platform::NotificationCenter* center) { center_ = center; }

    void notifyRecordingSaved(const std::filesystem::path& file, const std::string& stationName);
    // Recordings a crash had cut off, saved at start: one "Recording Saved" for all of them,
    // which shows the newest.
    void notifyUnfinishedRecordingsSaved(const std::vector<std::filesystem::path>& files);
    // `savedFile`: the audio recorded before the stop was kept there; the notification then
    // shows it as a saved one does.
    void notifyRecordingStopped(const std::string& text, std::function<void()> fallback,
                                const std::optional<std::filesystem::path>& savedFile = std::nullopt);

    // The end of the permission request made when recording notifications are switched on:
    // logs an error, then runs `completion` in a main-thread job.
    static void authorizationRequestCompleted(bool granted, const std::optional<std::string>& error,
                                              MainThread& mainThread, std::function<void()> completion = {});

private:
    bool isEnabled() const;
    void post(std::string title, std::string body, std::optional<std::string> filename,
              std::function<void()> fallback);

    platform::NotificationCenter* center_;
    const std::shared_ptr<platform::UserDefaults> defaults_;
    MainThread& mainThread_;
};

}  // namespace tovalune
