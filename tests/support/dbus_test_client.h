#pragma once

// The far side of a D-Bus test: a second connection to the session bus (the private one
// the test command runs in) that calls services asynchronously and waits for the reply
// while running the Qt event loop, so a service living on the test's own thread can answer.
// Never a QDBusInterface: it introspects synchronously and would block on such a service.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <cstddef>
#include <vector>

namespace tovalune::test {

class DBusTestClient {
public:
    // Connection names must differ between clients alive at once.
    explicit DBusTestClient(QString connectionName = QStringLiteral("tovalune-test-client"));
    ~DBusTestClient();

    DBusTestClient(const DBusTestClient&) = delete;
    DBusTestClient& operator=(const DBusTestClient&) = delete;

    QDBusConnection& connection() { return connection_; }

    // The reply, or an error message of type "org.tovalune.Test.NoReply" after the deadline.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    // org.freedesktop.DBus.Properties.Get, made plain by plainDBusValue(); invalid on error.
    QVariant property(const QString& service, const QString& path, const QString& interface,
                      const QString& name);

private:
    QString name_;
    QDBusConnection connection_;
};

// D-Bus values as plain Qt values: variants unwrapped, a{sv} as QVariantMap (values made
// plain too), as as QStringList, o as QDBusObjectPath.
QVariant plainDBusValue(const QVariant& value);

// Records one signal of one sender and object as it arrives.
class DBusSignalRecorder final : public QObject {
    Q_OBJECT

public:
    DBusSignalRecorder(QDBusConnection connection, const QString& service, const QString& path,
                       const QString& interface, const QString& name);

    bool isConnected() const { return connected_; }
    const std::vector<QDBusMessage>& messages() const { return messages_; }
    // Waits, running the event loop, until `count` signals have arrived.
    bool waitForCount(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10));

public Q_SLOTS:
    void record(const QDBusMessage& message);

private:
    bool connected_ = false;
    std::vector<QDBusMessage> messages_;
};

} // namespace tovalune::test
