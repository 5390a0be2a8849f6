#include "platform/appearance/portal_appearance.h"

#include "library/log/app_log.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace tovalune::platform {

namespace {

constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearanceNamespace[] = "org.freedesktop.appearance";
constexpr char kColorSchemeKey[] = "color-scheme";
// ReadOne came with version 2 of the settings interface; older portals only have Read,
// which wraps the value in one more variant.
constexpr char kReadOneMethod[] = "ReadOne";
constexpr char kReadMethod[] = "Read";
// "color-scheme" values.
constexpr uint kPrefersDark = 1;
constexpr uint kPrefersLight = 2;
// A window background below this lightness (0 to 255) is a dark palette.
constexpr int kDarkLightnessLimit = 128;

QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

std::optional<Appearance> appearanceFromColorScheme(const QVariant& value)
{
    const QVariant plain = unwrapped(value);
    const QMetaType type = plain.metaType();
    if (type != QMetaType::fromType<uint>() && type != QMetaType::fromType<int>())
        return std::nullopt;
    const uint scheme = plain.toUInt();
    if (scheme == kPrefersDark)
        return Appearance::dark;
    if (scheme == kPrefersLight)
        return Appearance::light;
    return std::nullopt;
}

Appearance paletteAppearance()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return Appearance::light;
    const int lightness = QGuiApplication::palette().color(QPalette::Window).lightness();
    return lightness < kDarkLightnessLimit ? Appearance::dark : Appearance::light;
}

PortalAppearance::PortalAppearance(QDBusConnection connection, QString portalService, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), portalService_(std::move(portalService))
{
    shown_ = appearance();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    if (!connection_.isConnected())
        return;
    if (!connection_.connect(portalService_, QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettingsInterface),
                             QStringLiteral("SettingChanged"), this,
                             SLOT(settingChanged(QDBusMessage))))
        AppLog::Category::general().logMessage(AppLog::Level::warning,
                                               "appearance changes not followed: portal signal not connected");
    readSetting(QString::fromLatin1(kReadOneMethod));
}

Appearance PortalAppearance::appearance() const
{
    return portalPreference_.value_or(paletteAppearance());
}

void PortalAppearance::settingChanged(const QDBusMessage& signal)
{
    // (namespace, key, value); taken from the message as a slot with a QDBusVariant
    // parameter cannot be connected in Qt 6.4.
    const QVariantList arguments = signal.arguments();
    if (arguments.size() != 3 || arguments.at(0).toString() != QLatin1String(kAppearanceNamespace) ||
        arguments.at(1).toString() != QLatin1String(kColorSchemeKey))
        return;
    portalPreference_ = appearanceFromColorScheme(arguments.at(2));
    announceIfChanged();
}

bool PortalAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        announceIfChanged();
    return QObject::eventFilter(watched, event);
}

void PortalAppearance::readSetting(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService_, QString::fromLatin1(kPortalPath),
                                                       QString::fromLatin1(kSettingsInterface), method);
    call << QString::fromLatin1(kAppearanceNamespace) << QString::fromLatin1(kColorSchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) { readFinished(*finished, method); });
}

void PortalAppearance::readFinished(QDBusPendingCallWatcher& call, const QString& method)
{
    call.deleteLater();
    const QDBusMessage reply = call.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (method == QLatin1String(kReadOneMethod) && call.error().type() == QDBusError::UnknownMethod)
            readSetting(QString::fromLatin1(kReadMethod));
        return;
    }
    if (reply.arguments().isEmpty())
        return;
    portalPreference_ = appearanceFromColorScheme(reply.arguments().constFirst());
    announceIfChanged();
}

void PortalAppearance::announceIfChanged()
{
    const Appearance now = appearance();
    if (now == shown_)
        return;
    shown_ = now;
    Q_EMIT appearanceChanged();
}

} // namespace tovalune::platform
