#include "platform/appearance/portal_reduce_motion.h"

#include <QDBusError>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace tovalune::platform {

namespace {

constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kInterfaceNamespace[] = "org.gnome.desktop.interface";
constexpr char kEnableAnimationsKey[] = "enable-animations";
// ReadOne came with version 2 of the settings interface; older portals only have Read.
constexpr char kReadOneMethod[] = "ReadOne";
constexpr char kReadMethod[] = "Read";

} // namespace

std::optional<bool> reduceMotionFromEnableAnimations(const QVariant& value)
{
    QVariant plain = value;
    while (plain.metaType() == QMetaType::fromType<QDBusVariant>())
        plain = qvariant_cast<QDBusVariant>(plain).variant();
    if (plain.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return !plain.toBool();
}

PortalReduceMotion::PortalReduceMotion(QDBusConnection connection, QString portalService, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), portalService_(std::move(portalService))
{
    if (!connection_.isConnected())
        return;
    connection_.connect(portalService_, QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettingsInterface),
                        QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QDBusMessage)));
    readSetting(QString::fromLatin1(kReadOneMethod));
}

void PortalReduceMotion::settingChanged(const QDBusMessage& signal)
{
    const QVariantList arguments = signal.arguments();
    if (arguments.size() != 3 || arguments.at(0).toString() != QLatin1String(kInterfaceNamespace) ||
        arguments.at(1).toString() != QLatin1String(kEnableAnimationsKey))
        return;
    apply(arguments.at(2));
}

void PortalReduceMotion::readSetting(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService_, QString::fromLatin1(kPortalPath),
                                                       QString::fromLatin1(kSettingsInterface), method);
    call << QString::fromLatin1(kInterfaceNamespace) << QString::fromLatin1(kEnableAnimationsKey);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) { readFinished(*finished, method); });
}

void PortalReduceMotion::readFinished(QDBusPendingCallWatcher& call, const QString& method)
{
    call.deleteLater();
    const QDBusMessage reply = call.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (method == QLatin1String(kReadOneMethod) && call.error().type() == QDBusError::UnknownMethod)
            readSetting(QString::fromLatin1(kReadMethod));
        return;
    }
    if (!reply.arguments().isEmpty())
        apply(reply.arguments().constFirst());
}

void PortalReduceMotion::apply(const QVariant& enableAnimations)
{
    const bool reduce = reduceMotionFromEnableAnimations(enableAnimations).value_or(false);
    if (reduce == reduceMotion_)
        return;
    reduceMotion_ = reduce;
    Q_EMIT reduceMotionChanged();
}

} // namespace tovalune::platform
