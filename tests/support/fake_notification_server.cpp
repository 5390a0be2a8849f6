/*
 * Exports itself at the standard notifications path on the given connection and serves Notify and
 * GetCapabilities as D-Bus slots. Notify records each call, shrinking any image-data hint to its
 * size via imageHintSize. It then either fails with notifyError or returns an id. invokeAction and
 * close emit the server's signals and then make a blocking call to the bus, so those signals are
 * routed before they return.
 */
#include "support/fake_notification_server.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <utility>

namespace tovalune::test {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kImageHint = QStringLiteral("image-data");

// The size of an image-data hint; empty when malformed.
QSize imageHintSize(const QVariant& hint)
{
    // Fields are read in the order of the image-data structure: width, height, row stride, alpha
    // flag, bits per sample, channels and pixel bytes.
    const QDBusArgument argument = hint.value<QDBusArgument>();
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 0;
    int channels = 0;
    QByteArray pixels;
    argument.beginStructure();
    argument >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >> pixels;
    argument.endStructure();
    // Accepted only as 8-bit, four-channel pixels filling exactly rowStride × height bytes: a 2×2
    // image with stride 8 needs 16 bytes.
    if (pixels.size() != static_cast<qsizetype>(rowStride) * height || channels != 4 || bitsPerSample != 8)
        return QSize();
    return QSize(width, height);
}

} // namespace

FakeNotificationServer::FakeNotificationServer(QDBusConnection connection, QString serviceName)
    : connection_(std::move(connection)), serviceName_(std::move(serviceName))
{
    // The object is exported before the name is claimed. If exporting fails, the name is not
    // requested, and registered_ is false when either step fails.
    registered_ = connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                  connection_.registerService(serviceName_);
}

FakeNotificationServer::~FakeNotificationServer()
{
    // Torn down in reverse order of registration.
    connection_.unregisterService(serviceName_);
    connection_.unregisterObject(kPath);
}

void FakeNotificationServer::invokeAction(uint id, const QString& actionKey, const QString& activationToken)
{
    if (!activationToken.isEmpty()) {
        // ActivationToken goes out before ActionInvoked, and only when a token was given.
        QDBusMessage token = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActivationToken"));
        token << id << activationToken;
        connection_.send(token);
    }
    QDBusMessage action = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    action << id << actionKey;
    connection_.send(action);
    // A round trip, so the bus has routed the signals.
    connection_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

void FakeNotificationServer::close(uint id, uint reason)
{
    QDBusMessage closed = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
    closed << id << reason;
    connection_.send(closed);
    // A round trip, so the bus has routed the signal.
    connection_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return capabilities;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesID, const QString& appIcon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expireTimeout)
{
    // returnedID starts at 0 and stays 0 for a refused call.
    Call call{appName, replacesID, appIcon, summary, body, actions, hints, std::nullopt, expireTimeout, 0};
    if (const auto image = call.hints.find(kImageHint); image != call.hints.end()) {
        call.imageSize = imageHintSize(*image);
        // The image-data hint is dropped from the stored hints so no copy keeps the incoming
        // message alive.
        call.hints.erase(image);
    }
    if (notifyError) {
        calls_.push_back(std::move(call));
        // sendErrorReply makes the reply to this call an error, and the returned 0 is then not
        // sent.
        sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Test"), *notifyError);
        return 0;
    }
    // A replacing call keeps the id it replaces; new ones count up from 1. The first two new
    // notifications get 1 and 2, and replacing 1 returns 1 without advancing nextID_.
    call.returnedID = replacesID != 0 ? replacesID : nextID_++;
    const uint id = call.returnedID;
    calls_.push_back(std::move(call));
    return id;
}

} // namespace tovalune::test
