#pragma once

// Whether the user asked for less motion: the desktop portal's "org.gnome.desktop.interface"
// "enable-animations" setting turned off. Followed as it changes; off (motion allowed) while
// the portal has not answered, has no such setting or is not there. Nothing blocks. Main
// thread only.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusPendingCallWatcher;

namespace tovalune::platform {

class PortalReduceMotion final : public QObject {
    Q_OBJECT

public:
    // `portalService` is for tests that run a portal of their own.
    explicit PortalReduceMotion(QDBusConnection connection,
                                QString portalService = QStringLiteral("org.freedesktop.portal.Desktop"),
                                QObject* parent = nullptr);

    bool reduceMotion() const { return reduceMotion_; }

    Q_SIGNAL void reduceMotionChanged();

private Q_SLOTS:
    void settingChanged(const QDBusMessage& signal);

private:
    void readSetting(const QString& method);
    void readFinished(QDBusPendingCallWatcher& call, const QString& method);
    void apply(const QVariant& enableAnimations);

    QDBusConnection connection_;
    QString portalService_;
    bool reduceMotion_ = false;
};

// "enable-animations" false means reduce motion; anything but a Bool states nothing.
std::optional<bool> reduceMotionFromEnableAnimations(const QVariant& value);

} // namespace tovalune::platform
