/*
 * Schedules one delayed check on the main thread that posts a single notification if the status
 * item still has no tray host when the grace period ends. The pending task in check_ is the
 * object's only state; the check is never repeated after it runs.
 */
#include "shell/tray/tray_absence_notice.h"

#include "library/log/app_log.h"
#include "platform/desktop/notification_center.h"
#include "platform/desktop/status_item.h"

namespace tovalune {

TrayAbsenceNotice::TrayAbsenceNotice(MainThread& mainThread, const platform::StatusItem& statusItem,
                                     platform::NotificationCenter& center)
{
    // The item and the center are captured by reference and read only when the task runs, so the
    // check sees the tray state at the end of the grace period, not at launch.
    check_ = mainThread.postDelayed(kGracePeriod, [&statusItem, &center] {
        // A tray that appeared at any time before this point means no notice is posted.
        if (statusItem.isTrayAvailable())
            return;
        center.add(platform::NotificationRequest{.identifier = std::string(kRequestIdentifier),
                                                 .title = std::string(kTitle),
                                                 .body = std::string(kBody),
                                                 .categoryIdentifier = std::nullopt,
                                                 .userInfo = {},
                                                 .image = std::nullopt},
                   [](const std::optional<std::string>& error) {
                       // A failed post is only logged and is not retried.
                       if (error) {
                           AppLog::Category::notifications().log(AppLog::Level::error,
                                                                 [&] { return "could not post: " + *error; });
                       }
                   });
    });
}

} // namespace tovalune
