#include "platform/appearance/portal_reduce_motion.h"

#include "platform/appearance/fake_settings_portal.h"
#include "support/dbus_test_client.h"
#include "support/qt_gui_application.h"
#include "support/wait_until.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace tovalune::test {
namespace {

using platform::PortalReduceMotion;

class PortalReduceMotionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtGuiApplication::start(); }
    static void TearDownTestSuite() { QtGuiApplication::stop(); }

    void TearDown() override
    {
        reader.reset();
        client.connection().unregisterService(portalName);
        client.connection().unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }

    void serveAndRead()
    {
        ASSERT_TRUE(client.connection().registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(client.connection().registerService(portalName));
        reader = std::make_unique<PortalReduceMotion>(QDBusConnection::sessionBus(), portalName);
    }

    void announce(const QString& settingNamespace, bool enableAnimations)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << settingNamespace << QStringLiteral("enable-animations")
               << QVariant::fromValue(QDBusVariant(enableAnimations));
        ASSERT_TRUE(client.connection().send(signal));
    }

    // Parallel test processes share the bus: a portal name of this process's own.
    const QString portalName = QStringLiteral("org.tovalune.test.MotionPortal%1").arg(::getpid());
    DBusTestClient client;
    FakeSettingsPortal portal;
    std::unique_ptr<PortalReduceMotion> reader;
};

TEST_F(PortalReduceMotionTest, AnimationsTurnedOffMeanReduceMotionAndChangesAreFollowed)
{
    portal.enableAnimations = false;
    serveAndRead();
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return reader->reduceMotion(); }));
    announce(QStringLiteral("org.freedesktop.appearance"), true);
    announce(QStringLiteral("org.gnome.desktop.interface"), true);
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !reader->reduceMotion(); }));
}

TEST_F(PortalReduceMotionTest, WithoutTheSettingMotionStaysOn)
{
    portal.hasReadOne = false;
    serveAndRead();
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return portal.reads >= 1; }));
    EXPECT_FALSE(reader->reduceMotion());
    EXPECT_EQ(platform::reduceMotionFromEnableAnimations(QVariant(1)), std::nullopt);
}

} // namespace
} // namespace tovalune::test
