/*
 * Decides light or dark, with the portal's "color-scheme" taking precedence over the palette's
 * window lightness. The PortalSettingReader's callback stores each portal value and calls
 * announceIfChanged. An event filter on the application does the same on palette changes. `shown_`
 * remembers the last reported answer, so appearanceChanged fires only when the combined result
 * actually flips.
 */
#include "platform/appearance/portal_appearance.h"

#include "library/log/app_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace tovalune::platform {

namespace {

constexpr char kAppearanceNamespace[] = "org.freedesktop.appearance";
constexpr char kColorSchemeKey[] = "color-scheme";
// "color-scheme" values.
constexpr uint kPrefersDark = 1;
constexpr uint kPrefersLight = 2;
// A window background below this lightness (0 to 255) is a dark palette.
constexpr int kDarkLightnessLimit = 128;

} // namespace

std::optional<Appearance> appearanceFromColorScheme(const QVariant& value)
{
    // The value may arrive inside D-Bus variant layers, and older portals add one more.
    const QVariant plain = unwrappedPortalValue(value);
    const QMetaType type = plain.metaType();
    // Only integer types count; a text or any other type states no preference.
    if (type != QMetaType::fromType<uint>() && type != QMetaType::fromType<int>())
        return std::nullopt;
    // A value such as 0 (no preference) falls through to none, leaving the choice to the palette.
    const uint scheme = plain.toUInt();
    if (scheme == kPrefersDark)
        return Appearance::dark;
    if (scheme == kPrefersLight)
        return Appearance::light;
    return std::nullopt;
}

Appearance paletteAppearance()
{
    // Without a QGuiApplication there is no palette to read.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return Appearance::light;
    const int lightness = QGuiApplication::palette().color(QPalette::Window).lightness();
    // Lightness 40 gives dark; 200 gives light.
    return lightness < kDarkLightnessLimit ? Appearance::dark : Appearance::light;
}

PortalAppearance::PortalAppearance(QDBusConnection connection, QString portalService, QObject* parent)
    : QObject(parent),
      colorScheme_(std::move(connection), std::move(portalService), QString::fromLatin1(kAppearanceNamespace),
                   QString::fromLatin1(kColorSchemeKey), [this](const QVariant& value) {
                       portalPreference_ = appearanceFromColorScheme(value);
                       announceIfChanged();
                   })
{
    // The starting value that later announcements compare against.
    shown_ = appearance();
    // Palette changes are seen as ApplicationPaletteChange events on the application object.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    // Warns only when a bus exists but the signal could not be connected; having no bus at all
    // stays silent.
    if (colorScheme_.hasBus() && !colorScheme_.followsChanges())
        AppLog::Category::general().logMessage(AppLog::Level::warning,
                                               "appearance changes not followed: portal signal not connected");
}

Appearance PortalAppearance::appearance() const
{
    // The palette decides only while the portal has stated no preference.
    return portalPreference_.value_or(paletteAppearance());
}

bool PortalAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        announceIfChanged();
    // Events are passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

void PortalAppearance::announceIfChanged()
{
    const Appearance now = appearance();
    // A palette change while the portal's preference decides reports nothing.
    if (now == shown_)
        return;
    shown_ = now;
    Q_EMIT appearanceChanged();
}

} // namespace tovalune::platform
