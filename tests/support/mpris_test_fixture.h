/*
 * Sets up, for each test, an MPRIS centre on the session bus and a separate client connection that
 * reads its properties, calls its player methods and records its signals. The Qt GUI application
 * is started once per suite, before any test, because the centre and the client both use Qt's
 * D-Bus. Each test then builds a fresh centre with its own temporary artwork directory and the
 * shared manual clock, and keeps the bus name it claimed. The helpers address every call to that
 * name, the fixed object path and the player interface.
 */
#pragma once

// An MPRIS centre registered on the test's private session bus, with a second connection
// that reads and calls it the way a desktop shell would, and a manual clock for positions.

#include "concurrency/clock.h"
#include "platform/mpris/mpris_names.h"
#include "platform/mpris/mpris_now_playing_center.h"
#include "support/dbus_test_client.h"
#include "support/qt_gui_application.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace tovalune::test {

class MprisTestFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtGuiApplication::start(); }
    static void TearDownTestSuite() { QtGuiApplication::stop(); }

    void SetUp() override
    {
        platform::MprisNowPlayingCenter::Options options;
        options.artworkParent = artworkParent.path();
        center = std::make_unique<platform::MprisNowPlayingCenter>(QDBusConnection::sessionBus(), options, clock);
        service = center->busName();
        // An empty name means the centre did not claim a name on the bus; a fatal assertion in
        // SetUp stops the test before its body runs.
        ASSERT_FALSE(service.isEmpty());
    }

    static QString path() { return QString::fromLatin1(platform::kMprisObjectPath); }
    static QString playerInterface() { return QString::fromLatin1(platform::kMprisPlayerInterface); }
    static QString rootInterface() { return QString::fromLatin1(platform::kMprisRootInterface); }

    QVariant playerProperty(const char* name)
    {
        return client.property(service, path(), playerInterface(), QString::fromLatin1(name));
    }
    QDBusMessage callPlayer(const char* method, const QVariantList& arguments = {})
    {
        return client.call(service, path(), playerInterface(), QString::fromLatin1(method), arguments);
    }
    std::unique_ptr<DBusSignalRecorder> recordPlayerSignal(const char* name)
    {
        auto recorder = std::make_unique<DBusSignalRecorder>(client.connection(), service, path(),
                                                             playerInterface(), QString::fromLatin1(name));
        // A failed subscription only marks the test as failed, and the recorder is still returned
        // to the caller.
        EXPECT_TRUE(recorder->isConnected());
        return recorder;
    }
    std::unique_ptr<DBusSignalRecorder> recordPropertiesChanged()
    {
        auto recorder = std::make_unique<DBusSignalRecorder>(
            client.connection(), service, path(), QString::fromLatin1(platform::kPropertiesInterface),
            QStringLiteral("PropertiesChanged"));
        EXPECT_TRUE(recorder->isConnected());
        return recorder;
    }

    ManualClock clock;
    TempDir artworkParent{"tovalune-mpris"};
    DBusTestClient client;
    // Declared after the clock and the artwork directory, so it is destroyed before them, while
    // both still exist.
    std::unique_ptr<platform::MprisNowPlayingCenter> center;
    QString service;
};

} // namespace tovalune::test
