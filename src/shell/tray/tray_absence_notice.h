#pragma once

// Tells a listener without a tray host, once per run, that the program runs anyway: when
// no tray shows the status item some seconds after launch, one notification says so.

#include <chrono>
#include <string_view>

#include "concurrency/main_thread.h"
#include "concurrency/scheduled_task.h"

namespace tovalune::platform {
class NotificationCenter;
class StatusItem;
} // namespace tovalune::platform

namespace tovalune {

class TrayAbsenceNotice {
public:
    // Tray hosts start with the desktop session, often after the programs it launches.
    static constexpr std::chrono::seconds kGracePeriod{10};
    static constexpr std::string_view kRequestIdentifier = "io.quorvane.Sorrelkin.notification.no-tray";
    static constexpr std::string_view kTitle = "Tovalune is running without a tray icon";
    static constexpr std::string_view kBody =
        "No system tray was found. Use your desktop's media controls to play and pause.";

    // Both must outlive this object. Dropping it before the grace period ends posts nothing.
    TrayAbsenceNotice(MainThread& mainThread, const platform::StatusItem& statusItem,
                      platform::NotificationCenter& center);

private:
    ScheduledTask check_;
};

} // namespace tovalune
