#pragma once

// The desktop portal's settings interface as far as the appearance reader uses it, served
// from the test's client connection under a bus name of the test's own.

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>

namespace tovalune::test {

class FakeSettingsPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // None answers as a portal does for a setting it lacks.
    std::optional<uint> colorScheme;
    // "org.gnome.desktop.interface" "enable-animations".
    std::optional<bool> enableAnimations;
    // Portals before version 2 only have Read.
    bool hasReadOne = true;
    int reads = 0;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& settingNamespace, const QString& key);
    QDBusVariant Read(const QString& settingNamespace, const QString& key);

private:
    std::optional<QDBusVariant> value(const QString& settingNamespace, const QString& key);
};

} // namespace tovalune::test
