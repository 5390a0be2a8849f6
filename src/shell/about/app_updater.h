#pragma once

// The one object an updater asks how to present updates it found on its schedule, and that
// holds the updater start-up made (none on Linux). Main thread only.

#include <memory>
#include <string>

#include "platform/desktop/updater.h"

namespace tovalune {

class AppUpdater {
public:
    static AppUpdater& shared();

    // Set once by start-up; none when the build has no updater.
    platform::Updater* controller() const { return controller_.get(); }
    void setController(std::unique_ptr<platform::Updater> controller) { controller_ = std::move(controller); }

    // The updater may use gentle reminders for updates its scheduled checks found.
    bool supportsGentleScheduledUpdateReminders() const { return true; }
    // The updater shows every scheduled update itself (always true); one shown behind the
    // listener's windows is noted in the log.
    bool shouldHandleShowingScheduledUpdate(const std::string& displayVersion, bool inImmediateFocus) const;

private:
    std::unique_ptr<platform::Updater> controller_;
};

} // namespace tovalune
