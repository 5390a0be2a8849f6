/*
 * Reads one portal setting without blocking and follows its changes. The constructor connects
 * SettingChanged, then starts a ReadOne call. readFinished hands the reply's value to `onValue_`,
 * or retries once with Read when ReadOne is unknown. Signal values matching this namespace and key
 * reach `onValue_` through settingChanged. Without a connected bus, nothing is connected or read.
 */
#include "platform/appearance/portal_setting_reader.h"

#include <QDBusError>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace tovalune::platform {

namespace {

constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
// ReadOne came with version 2 of the settings interface; older portals only have Read,
// which wraps the value in one more variant.
constexpr char kReadOneMethod[] = "ReadOne";
constexpr char kReadMethod[] = "Read";

} // namespace

QVariant unwrappedPortalValue(QVariant value)
{
    // Peels nested layers: a variant inside a variant around 1 gives 1.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

PortalSettingReader::PortalSettingReader(QDBusConnection connection, QString portalService, QString settingNamespace,
                                         QString key, std::function<void(const QVariant&)> onValue, QObject* parent)
    : QObject(parent),
      connection_(std::move(connection)),
      portalService_(std::move(portalService)),
      namespace_(std::move(settingNamespace)),
      key_(std::move(key)),
      onValue_(std::move(onValue))
{
    // No bus: `followsChanges_` stays false and `onValue_` is never called.
    if (!connection_.isConnected())
        return;
    followsChanges_ = connection_.connect(portalService_, QString::fromLatin1(kPortalPath),
                                          QString::fromLatin1(kSettingsInterface), QStringLiteral("SettingChanged"),
                                          this, SLOT(settingChanged(QDBusMessage)));
    // The signal is connected first, so a change made while the read is pending is still
    // delivered.
    read(QString::fromLatin1(kReadOneMethod));
}

void PortalSettingReader::settingChanged(const QDBusMessage& signal)
{
    // (namespace, key, value); taken from the message as a slot with a QDBusVariant
    // parameter cannot be connected in Qt 6.4.
    const QVariantList arguments = signal.arguments();
    // Ignores signals for other settings and malformed argument lists.
    if (arguments.size() != 3 || arguments.at(0).toString() != namespace_ || arguments.at(1).toString() != key_)
        return;
    onValue_(arguments.at(2));
}

void PortalSettingReader::read(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService_, QString::fromLatin1(kPortalPath),
                                                       QString::fromLatin1(kSettingsInterface), method);
    call << namespace_ << key_;
    // Owned by this reader, so a pending call dies with it. The lambda carries `method` so the
    // reply knows which call it answers.
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) { readFinished(*finished, method); });
}

void PortalSettingReader::readFinished(QDBusPendingCallWatcher& call, const QString& method)
{
    // Deferred, because this runs inside the watcher's own finished signal.
    call.deleteLater();
    const QDBusMessage reply = call.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Only ReadOne's UnknownMethod falls back, and a failing Read never retries. Other errors,
        // such as a missing setting, end silently.
        if (method == QLatin1String(kReadOneMethod) && call.error().type() == QDBusError::UnknownMethod)
            read(QString::fromLatin1(kReadMethod));
        return;
    }
    // The first argument is passed on as received, possibly wrapped.
    if (!reply.arguments().isEmpty())
        onValue_(reply.arguments().constFirst());
}

} // namespace tovalune::platform
