/*
 * Follows "enable-animations" through a PortalSettingReader. Each value goes to apply, which turns
 * it into a reduce-motion flag and signals only when that flag changes.
 */
#include "platform/appearance/portal_reduce_motion.h"

namespace tovalune::platform {

std::optional<bool> reduceMotionFromEnableAnimations(const QVariant& value)
{
    const QVariant plain = unwrappedPortalValue(value);
    // Only a Bool, after unwrapping, says anything.
    if (plain.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return !plain.toBool();
}

PortalReduceMotion::PortalReduceMotion(QDBusConnection connection, QString portalService, QObject* parent)
    : QObject(parent),
      setting_(std::move(connection), std::move(portalService), QStringLiteral("org.gnome.desktop.interface"),
               QStringLiteral("enable-animations"), [this](const QVariant& value) { apply(value); })
{
}

void PortalReduceMotion::apply(const QVariant& enableAnimations)
{
    // A value that is not a Bool counts as motion allowed, so it can switch reduction back off.
    const bool reduce = reduceMotionFromEnableAnimations(enableAnimations).value_or(false);
    if (reduce == reduceMotion_)
        return;
    reduceMotion_ = reduce;
    Q_EMIT reduceMotionChanged();
}

} // namespace tovalune::platform
