#pragma once

// A software updater that checks for new versions of the program and installs them. Linux
// builds have none (the package manager keeps the program up to date); the About window's
// update row and acknowledgement appear only when one exists. Main thread only.

#include <string>

namespace tovalune::platform {

class Updater {
public:
    virtual ~Updater() = default;

    // Checks for a new version now, showing the updater's own windows.
    virtual void checkForUpdates() = 0;
    // The updater's name and project page (https), for the acknowledgements.
    virtual std::string name() const = 0;
    virtual std::string projectURL() const = 0;
};

} // namespace tovalune::platform
