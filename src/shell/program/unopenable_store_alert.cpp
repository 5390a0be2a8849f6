/*
 * Builds the message box for a library that cannot be opened, and reports that failure first on
 * stderr and then in the box, returning the failing exit status.
 */
#include "shell/program/unopenable_store_alert.h"

#include <cstdio>

namespace tovalune {

platform::WarningAlert unopenableStoreAlert(const std::optional<std::filesystem::path>& storeFile,
                                            const std::string& errorDescription)
{
    // A library kept in memory has no file to move aside, so the message gives only the error and
    // no recovery advice.
    if (!storeFile) {
        return {.title = "Tovalune could not open its library",
                .message = "The library could not be created in memory: " + errorDescription,
                .buttons = {"Quit"}};
    }
    const std::string file = storeFile->string();
    return {.title = "Tovalune could not open its library",
            .message = "The library file \u201c" + file + "\u201d could not be opened: " + errorDescription +
                       "\n\nTovalune has left the file as it is. To start again with an empty library, move "
                       "the file to another folder (keep it if you want to recover your stations and "
                       "history) and start Tovalune again.",
            .buttons = {"Quit"}};
}

int reportUnopenableStore(platform::AlertPresenter& alerts, const std::optional<std::filesystem::path>& storeFile,
                          const platform::StoreError& error)
{
    // The stderr line names the file, or memory when there is none.
    const std::string where = storeFile ? storeFile->string() : std::string("memory");
    const std::string line =
        "Could not create ModelContainer: " + error.localizedDescription() + " (" + where + ")\n";
    // Written and flushed before the alert blocks, so the line is out even while the box waits.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    alerts.presentWarning(unopenableStoreAlert(storeFile, error.localizedDescription()));
    return kUnopenableStoreExitStatus;
}

} // namespace tovalune
