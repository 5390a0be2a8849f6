/*
 * Keeps the single process-wide AppUpdater and answers the updater's question about scheduled
 * updates, logging those found while unfocused.
 */
#include "shell/about/app_updater.h"

#include "library/log/app_log.h"

namespace tovalune {

AppUpdater& AppUpdater::shared()
{
    static AppUpdater instance;
    return instance;
}

bool AppUpdater::shouldHandleShowingScheduledUpdate(const std::string& displayVersion, bool inImmediateFocus) const
{
    if (!inImmediateFocus)
        AppLog::Category::logUpdateFound(displayVersion);
    return true;
}

} // namespace tovalune
