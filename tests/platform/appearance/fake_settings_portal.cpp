#include "platform/appearance/fake_settings_portal.h"

#include <QDBusError>

namespace tovalune::test {

QDBusVariant FakeSettingsPortal::ReadOne(const QString& settingNamespace, const QString& key)
{
    if (!hasReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
        return {};
    }
    return value(settingNamespace, key).value_or(QDBusVariant());
}

QDBusVariant FakeSettingsPortal::Read(const QString& settingNamespace, const QString& key)
{
    const std::optional<QDBusVariant> plain = value(settingNamespace, key);
    // The old method wraps the value in one more variant.
    return plain ? QDBusVariant(QVariant::fromValue(*plain)) : QDBusVariant();
}

std::optional<QDBusVariant> FakeSettingsPortal::value(const QString& settingNamespace, const QString& key)
{
    ++reads;
    if (settingNamespace == QLatin1String("org.gnome.desktop.interface") &&
        key == QLatin1String("enable-animations") && enableAnimations)
        return QDBusVariant(QVariant::fromValue(*enableAnimations));
    if (settingNamespace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme") ||
        !colorScheme) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return std::nullopt;
    }
    return QDBusVariant(QVariant::fromValue(*colorScheme));
}

} // namespace tovalune::test
