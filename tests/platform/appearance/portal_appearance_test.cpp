#include "platform/appearance/portal_appearance.h"

#include "platform/appearance/fake_settings_portal.h"
#include "support/dbus_test_client.h"
#include "support/qt_gui_application.h"
#include "support/wait_until.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace tovalune::test {
namespace {

using platform::Appearance;
using platform::PortalAppearance;

class PortalAppearanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtGuiApplication::start(); }
    static void TearDownTestSuite() { QtGuiApplication::stop(); }

    void SetUp() override { originalPalette = QGuiApplication::palette(); }
    void TearDown() override
    {
        reader.reset();
        if (portalServed) {
            client.connection().unregisterService(portalName);
            client.connection().unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        }
        QGuiApplication::setPalette(originalPalette);
    }

    void servePortal()
    {
        ASSERT_TRUE(client.connection().registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(client.connection().registerService(portalName));
        portalServed = true;
    }

    void startReader()
    {
        reader = std::make_unique<PortalAppearance>(QDBusConnection::sessionBus(), portalName);
        QObject::connect(reader.get(), &PortalAppearance::appearanceChanged, [this] { ++changes; });
    }

    void announce(const QString& key, uint value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(value));
        ASSERT_TRUE(client.connection().send(signal));
    }

    bool becomes(Appearance expected)
    {
        return waitUntil(pumpQtEvents, [&] { return reader->appearance() == expected; });
    }

    static QPalette darkPalette() { return QPalette(QColor(30, 30, 30)); }

    // Parallel test processes share the bus: a portal name of this process's own.
    const QString portalName = QStringLiteral("org.tovalune.test.Portal%1").arg(::getpid());
    DBusTestClient client;
    FakeSettingsPortal portal;
    bool portalServed = false;
    std::unique_ptr<PortalAppearance> reader;
    int changes = 0;
    QPalette originalPalette;
};

TEST_F(PortalAppearanceTest, ReadsThePortalPreferenceAndFollowsItsChanges)
{
    portal.colorScheme = 1;
    servePortal();
    startReader();
    ASSERT_TRUE(becomes(Appearance::dark));
    EXPECT_EQ(changes, 1);

    announce(QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(becomes(Appearance::light));
    EXPECT_EQ(changes, 2);

    // Other settings are not ours; "no preference" hands over to the palette.
    QGuiApplication::setPalette(darkPalette());
    EXPECT_EQ(reader->appearance(), Appearance::light);
    announce(QStringLiteral("accent-color"), 1);
    announce(QStringLiteral("color-scheme"), 0);
    ASSERT_TRUE(becomes(Appearance::dark));
    EXPECT_EQ(changes, 3);
}

TEST_F(PortalAppearanceTest, FallsBackToReadOnAnOlderPortal)
{
    portal.colorScheme = 1;
    portal.hasReadOne = false;
    servePortal();
    startReader();
    EXPECT_TRUE(becomes(Appearance::dark));
    EXPECT_EQ(portal.reads, 1);
}

TEST_F(PortalAppearanceTest, WithoutAPortalThePaletteDecides)
{
    startReader();
    EXPECT_EQ(reader->appearance(), Appearance::light);
    QGuiApplication::setPalette(darkPalette());
    EXPECT_EQ(reader->appearance(), Appearance::dark);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace tovalune::test
