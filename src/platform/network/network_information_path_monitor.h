#pragma once

// PathMonitor over QNetworkInformation. Without a backend the path counts as satisfied,
// reported once, for good.

#include <QObject>

#include "platform/network/network_path.h"
#include "platform/network/path_monitor.h"

namespace tovalune::platform {

class NetworkInformationPathMonitor final : public QObject, public PathMonitor {
    Q_OBJECT

public:
    explicit NetworkInformationPathMonitor(QObject* parent = nullptr);
    ~NetworkInformationPathMonitor() override;

    void start(UpdateHandler handler) override;

private:
    void deliver(const NetworkPath& path);

    UpdateHandler handler_;
    NetworkPathReports reports_;
};

} // namespace tovalune::platform
