#pragma once

// The desktop's light or dark preference, read from the desktop portal's
// "org.freedesktop.appearance" "color-scheme" setting and followed as it changes. Where the
// portal has no answer (none running, no preference) the application palette decides.
// Nothing blocks: the answer starts from the palette and the portal's reply replaces it.
// Main thread only.

#include "platform/appearance/appearance.h"
#include "platform/appearance/portal_setting_reader.h"

#include <QDBusConnection>
#include <QVariant>
#include <QObject>
#include <QString>

#include <optional>

namespace tovalune::platform {

class PortalAppearance final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kPortalService = PortalSettingReader::kPortalService;

    // `portalService` is for tests that run a portal of their own.
    explicit PortalAppearance(QDBusConnection connection, QString portalService = QString::fromLatin1(kPortalService),
                              QObject* parent = nullptr);

    Appearance appearance() const;

    Q_SIGNAL void appearanceChanged();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void announceIfChanged();

    // None while the portal has not answered, has no preference or is not there.
    std::optional<Appearance> portalPreference_;
    // What appearanceChanged() last reported (or the start value).
    Appearance shown_ = Appearance::light;
    PortalSettingReader colorScheme_;
};

// "color-scheme" values: 1 prefers dark, 2 prefers light, anything else states none.
std::optional<Appearance> appearanceFromColorScheme(const QVariant& value);

// Light or dark by the application palette's window colour (light without a GUI).
Appearance paletteAppearance();

} // namespace tovalune::platform
