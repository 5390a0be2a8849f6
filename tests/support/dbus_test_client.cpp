/*
 * Gives the test client blocking calls over an asynchronous connection. call() sends the message
 * with asyncCall and spins the Qt event loop through waitUntil until the pending reply finishes,
 * so a service on this same thread can still answer. property() goes through call() to
 * Properties.Get and flattens the result with plainDBusValue. DBusSignalRecorder connects its
 * record slot to one signal on the given connection and appends each message. waitForCount pumps
 * events until enough messages have arrived.
 */
#include "support/dbus_test_client.h"

#include "support/wait_until.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace tovalune::test {

// The connection is opened under name_ so the destructor can close exactly this named connection;
// a second client alive with the same name would get the same connection.
DBusTestClient::DBusTestClient(QString connectionName)
    : name_(std::move(connectionName)), connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_))
{
}

DBusTestClient::~DBusTestClient()
{
    QDBusConnection::disconnectFromBus(name_);
}

QDBusMessage DBusTestClient::call(const QString& service, const QString& path, const QString& interface,
                                  const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = connection_.asyncCall(message);
    // If waitUntil gives up before the reply arrives, a synthetic error reply is built from the
    // request, so callers can always check type() instead of handling a missing message.
    if (!waitUntil(pumpQtEvents, [&pending] { return pending.isFinished(); }))
        return message.createErrorReply(QStringLiteral("org.tovalune.Test.NoReply"), QStringLiteral("no reply"));
    return pending.reply();
}

QVariant DBusTestClient::property(const QString& service, const QString& path, const QString& interface,
                                  const QString& name)
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    // An error reply, the NoReply message from call(), or a reply without arguments all give an
    // invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get returns its value as a D-Bus variant, so the first argument is unwrapped here: a boolean
    // property arrives as QDBusVariant(true) and comes back as QVariant(true).
    return plainDBusValue(reply.arguments().constFirst());
}

QVariant plainDBusValue(const QVariant& value)
{
    // Recurses, so variants nested inside variants unwrap fully.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plainDBusValue(qvariant_cast<QDBusVariant>(value).variant());
    // Basic types that Qt has already demarshalled pass through unchanged.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const auto argument = qvariant_cast<QDBusArgument>(value);
    const QString signature = argument.currentSignature();
    // Only a{sv}, as and o are converted; any other compound signature comes back still as a
    // QDBusArgument.
    if (signature == QLatin1String("a{sv}")) {
        QVariantMap map = qdbus_cast<QVariantMap>(argument);
        // Each value of an a{sv} arrives as its own variant, so each one is made plain in place.
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plainDBusValue(it.value());
        return map;
    }
    if (signature == QLatin1String("as"))
        return qdbus_cast<QStringList>(argument);
    if (signature == QLatin1String("o"))
        return QVariant::fromValue(qdbus_cast<QDBusObjectPath>(argument));
    return value;
}

DBusSignalRecorder::DBusSignalRecorder(QDBusConnection connection, const QString& service, const QString& path,
                                       const QString& interface, const QString& name)
{
    // connected_ records whether the bus match was set up; record() then receives every matching
    // signal message.
    connected_ = connection.connect(service, path, interface, name, this, SLOT(record(QDBusMessage)));
}

bool DBusSignalRecorder::waitForCount(std::size_t count, std::chrono::milliseconds deadline)
{
    // Returns false if the deadline passes first; record() keeps appending after this returns
    // true.
    return waitUntil(pumpQtEvents, [this, count] { return messages_.size() >= count; }, deadline);
}

void DBusSignalRecorder::record(const QDBusMessage& message)
{
    messages_.push_back(message);
}

} // namespace tovalune::test
