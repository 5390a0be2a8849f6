#pragma once

// A bus of the test's own: a dbus-daemon with the session configuration (or one the test
// wrote) on a fresh socket, ended with the object. Stands in for the system bus or for a
// second session bus.

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/spawned_process.h"

namespace tovalune::test {

class PrivateDBusDaemon {
public:
    // `configFile`: a bus configuration of the test's own; none: the session configuration.
    explicit PrivateDBusDaemon(const std::optional<std::filesystem::path>& configFile = std::nullopt)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        // dup2 in the child clears close-on-exec on fd 3.
        process_ = std::make_unique<SpawnedProcess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{configFile ? "--config-file=" + configFile->string() : "--session", "--nofork",
                                     "--print-address=3"},
            std::vector<std::string>{}, fds[1]);
        ::close(fds[1]);
        const std::optional<std::string> address = readFirstLine(fds[0], std::chrono::seconds(10));
        ::close(fds[0]);
        if (address)
            address_ = *address;
    }

    bool isRunning() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

    // A new connection with this name; disconnect it with QDBusConnection::disconnectFromBus.
    QDBusConnection connect(const QString& name) const
    {
        return QDBusConnection::connectToBus(QString::fromStdString(address_), name);
    }

private:
    std::unique_ptr<SpawnedProcess> process_;
    std::string address_;
};

} // namespace tovalune::test
