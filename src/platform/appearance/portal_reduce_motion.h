#pragma once

// Whether the user asked for less motion: the desktop portal's "org.gnome.desktop.interface"
// "enable-animations" setting turned off. Followed as it changes; off (motion allowed) while
// the portal has not answered, has no such setting or is not there. Nothing blocks. Main
// thread only.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include "platform/appearance/portal_setting_reader.h"

namespace tovalune::platform {

class PortalReduceMotion final : public QObject {
    Q_OBJECT

public:
    // `portalService` is for tests that run a portal of their own.
    explicit PortalReduceMotion(QDBusConnection connection,
                                QString portalService = QString::fromLatin1(PortalSettingReader::kPortalService),
                                QObject* parent = nullptr);

    bool reduceMotion() const { return reduceMotion_; }

    Q_SIGNAL void reduceMotionChanged();

private:
    void apply(const QVariant& enableAnimations);

    bool reduceMotion_ = false;
    PortalSettingReader setting_;
};

// "enable-animations" false means reduce motion; anything but a Bool states nothing.
std::optional<bool> reduceMotionFromEnableAnimations(const QVariant& value);

} // namespace tovalune::platform
