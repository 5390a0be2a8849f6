/*
 * Adapts QNetworkInformation to the PathMonitor interface: start() loads a backend that can report
 * reachability, then every reachability or transport-medium signal reads the whole current path
 * again and passes it to deliver(). deliver() lets NetworkPathReports decide whether the change is
 * worth reporting and only then calls the stored handler with the satisfaction flag. The first
 * report is always queued with a zero-delay timer, so the handler never runs inside start().
 * Without a backend a default NetworkPath is delivered once; its unknown reachability counts as
 * satisfied, and nothing is reported after it.
 */
#include "platform/network/network_information_path_monitor.h"

#include <QNetworkInformation>
#include <QTimer>

#include <utility>

namespace tovalune::platform {

namespace {

// Maps Qt's reachability onto the program's own enum one to one; the return after the switch
// covers a value outside the listed enumerators, which is then treated as unknown.
NetworkReachability reachability(QNetworkInformation::Reachability value)
{
    switch (value) {
    case QNetworkInformation::Reachability::Unknown:
        return NetworkReachability::unknown;
    case QNetworkInformation::Reachability::Disconnected:
        return NetworkReachability::disconnected;
    case QNetworkInformation::Reachability::Local:
        return NetworkReachability::local;
    case QNetworkInformation::Reachability::Site:
        return NetworkReachability::site;
    case QNetworkInformation::Reachability::Online:
        return NetworkReachability::online;
    }
    return NetworkReachability::unknown;
}

// Same one-to-one mapping for the transport medium, with any unlisted value falling back to
// unknown.
NetworkTransport transport(QNetworkInformation::TransportMedium value)
{
    switch (value) {
    case QNetworkInformation::TransportMedium::Unknown:
        return NetworkTransport::unknown;
    case QNetworkInformation::TransportMedium::Ethernet:
        return NetworkTransport::ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
        return NetworkTransport::cellular;
    case QNetworkInformation::TransportMedium::WiFi:
        return NetworkTransport::wifi;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return NetworkTransport::bluetooth;
    }
    return NetworkTransport::unknown;
}

// Reads both properties at the moment of the call, so a signal for one property still reports the
// other's current value.
NetworkPath currentPath(const QNetworkInformation& information)
{
    return NetworkPath{reachability(information.reachability()), transport(information.transportMedium())};
}

} // namespace

NetworkInformationPathMonitor::NetworkInformationPathMonitor(QObject* parent) : QObject(parent) {}

NetworkInformationPathMonitor::~NetworkInformationPathMonitor() = default;

// The handler is stored before anything can call deliver(), since the queued lambdas below read
// handler_.
void NetworkInformationPathMonitor::start(UpdateHandler handler)
{
    handler_ = std::move(handler);
    QNetworkInformation* information = nullptr;
    // Only a backend with the Reachability feature is accepted; when none loads, instance() is
    // never consulted and information stays null.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        information = QNetworkInformation::instance();
    if (information == nullptr) {
        // Deferred through the event loop so the handler runs after start() returns; the default
        // path is unknown/unknown and so reports satisfied, and no signal is connected afterwards.
        QTimer::singleShot(0, this, [this] { deliver(NetworkPath{}); });
        return;
    }
    // Connected with this monitor as context, so the connection goes away with the monitor;
    // repeats that change neither satisfaction nor transport are filtered in deliver().
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this, information] { deliver(currentPath(*information)); });
    connect(information, &QNetworkInformation::transportMediumChanged, this,
            [this, information] { deliver(currentPath(*information)); });
    // The initial report: reports_ is still empty here, so this first path is always passed on to
    // the handler.
    QTimer::singleShot(0, this, [this, information] { deliver(currentPath(*information)); });
}

void NetworkInformationPathMonitor::deliver(const NetworkPath& path)
{
    // report() yields nothing for a repeat, and an empty handler is skipped, so a handler-less
    // monitor still records the path.
    if (const std::optional<bool> satisfied = reports_.report(path); satisfied && handler_)
        handler_(*satisfied);
}

} // namespace tovalune::platform
