/*
 * Checks, over the session bus, what the centre's root and Player interfaces report and how Player
 * methods reach the app's command handlers. Each test reads properties or calls methods through
 * the fixture's client, addressed by the centre's bus name and object path. Handlers run only once
 * Qt events are processed, so those tests pump events until the counts settle. One test destroys
 * the fixture's centre, holds the plain service name from the client and builds a new centre to
 * see which name it takes instead.
 */
#include "support/mpris_test_fixture.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QStringList>

#include <unistd.h>

#include <array>

namespace tovalune::test {
namespace {

using platform::RemoteCommand;

class MprisInterfaces : public MprisTestFixture {};

TEST_F(MprisInterfaces, RootInterfaceDescribesAPlayerWithoutWindowOrTrackList)
{
    const auto root = [this](const char* name) {
        return client.property(service, path(), rootInterface(), QString::fromLatin1(name));
    };
    EXPECT_EQ(root("Identity").toString(), QStringLiteral("Tovalune"));
    EXPECT_EQ(root("DesktopEntry").toString(), QStringLiteral("io.quorvane.Sorrelkin"));
    EXPECT_EQ(root("CanQuit"), QVariant(false));
    EXPECT_EQ(root("CanRaise"), QVariant(false));
    EXPECT_EQ(root("HasTrackList"), QVariant(false));
    EXPECT_EQ(root("SupportedUriSchemes").toStringList(), QStringList());

    // Introspection confirms that both interfaces are exported on the one object path, not only
    // that their properties answer.
    const QDBusMessage introspection = client.call(service, path(), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                   QStringLiteral("Introspect"));
    ASSERT_EQ(introspection.type(), QDBusMessage::ReplyMessage);
    const QString xml = introspection.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"org.mpris.MediaPlayer2\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"org.mpris.MediaPlayer2.Player\">")));
}

TEST_F(MprisInterfaces, LiveRadioNeitherSeeksNorChangesRate)
{
    for (const char* name : {"Rate", "MinimumRate", "MaximumRate"})
        EXPECT_EQ(playerProperty(name), QVariant(1.0)) << name;
    EXPECT_EQ(playerProperty("CanSeek"), QVariant(false));
    EXPECT_EQ(playerProperty("CanControl"), QVariant(true));

    // The fake clock does not move here, so an elapsed time of 30 s stays a Position of 30'000'000
    // µs. Seek by 5 s and SetPosition to 0 both get a plain reply, yet the position afterwards
    // shows neither took effect.
    platform::NowPlayingInfo info;
    info.elapsedPlaybackTime = 30;
    center->setNowPlayingInfo(info);
    EXPECT_EQ(callPlayer("Seek", {qlonglong(5'000'000)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(callPlayer("SetPosition", {QVariant::fromValue(QDBusObjectPath("/io/quorvane/Sorrelkin/Track/1")),
                                         qlonglong(0)})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(playerProperty("Position"), QVariant(qlonglong(30'000'000)));

    // OpenUri fails with the standard NotSupported error rather than a plain reply, which matches
    // the empty SupportedUriSchemes above.
    const QDBusMessage open = callPlayer("OpenUri", {QStringLiteral("https://example.com/stream")});
    EXPECT_EQ(open.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(open.errorName(), QDBusError::errorString(QDBusError::NotSupported));
}

TEST_F(MprisInterfaces, TakesAnInstanceNameWhenTheNameIsTaken)
{
    // The centre goes first so that it no longer holds the plain name when the client asks for it.
    center.reset();
    // Whoever holds the plain name (this client, or a parallel test), it is taken now and stays
    // taken: queued behind a parallel test, this client takes it the moment that test lets go.
    client.connection().interface()->registerService(QString::fromLatin1(platform::kMprisServiceName),
                                                     QDBusConnectionInterface::QueueService,
                                                     QDBusConnectionInterface::DontAllowReplacement);
    // The new centre finds the plain name held, so it takes that name with ".instance" and its
    // process id appended; with pid 4242 that would be ".instance4242".
    platform::MprisNowPlayingCenter::Options options;
    options.artworkParent = artworkParent.path();
    center = std::make_unique<platform::MprisNowPlayingCenter>(QDBusConnection::sessionBus(), options, clock);

    const QString expected = QString::fromLatin1(platform::kMprisServiceName) + QStringLiteral(".instance") +
                             QString::number(::getpid());
    EXPECT_EQ(center->busName().toStdString(), expected.toStdString());
    EXPECT_EQ(client.property(expected, path(), rootInterface(), QStringLiteral("Identity")).toString(),
              QStringLiteral("Tovalune"));
}

TEST_F(MprisInterfaces, MethodsRunTheHandlersOfEnabledCommandsOnly)
{
    // Counts are indexed by each command's integer value, and the expected array below is read in
    // that order.
    std::array<int, 5> runs{};
    const auto count = [&runs](RemoteCommand command) { return [&runs, command] { ++runs[static_cast<int>(command)]; }; };
    for (RemoteCommand command : {RemoteCommand::play, RemoteCommand::pause, RemoteCommand::togglePlayPause,
                                  RemoteCommand::nextTrack, RemoteCommand::previousTrack}) {
        // Every command but previousTrack is enabled, so Previous runs nothing and CanGoPrevious
        // reads false even though its handler is registered.
        center->setCommandEnabled(command, command != RemoteCommand::previousTrack);
        center->addCommandTarget(command, count(command));
    }
    EXPECT_EQ(playerProperty("CanPlay"), QVariant(true));
    EXPECT_EQ(playerProperty("CanPause"), QVariant(true));
    EXPECT_EQ(playerProperty("CanGoNext"), QVariant(true));
    EXPECT_EQ(playerProperty("CanGoPrevious"), QVariant(false));

    for (const char* method : {"Play", "Pause", "PlayPause", "Next", "Previous", "Stop"})
        EXPECT_EQ(callPlayer(method).type(), QDBusMessage::ReplyMessage) << method;
    // Stop pauses: live radio has nothing to return to.
    const std::array<int, 5> expected{1, 2, 1, 1, 0};
    // Handlers run only after events are pumped, so the test waits for the counts. Pause reaches 2
    // because Stop also ran it.
    EXPECT_TRUE(waitUntil(pumpQtEvents, [&] { return runs == expected; }));
    EXPECT_EQ(runs, expected);
}

TEST_F(MprisInterfaces, RemovedHandlersNoLongerRunAndTheCommandIsWithdrawn)
{
    int first = 0;
    int second = 0;
    center->setCommandEnabled(RemoteCommand::nextTrack, true);
    const platform::RemoteCommandTarget firstTarget =
        center->addCommandTarget(RemoteCommand::nextTrack, [&first] { ++first; });
    const platform::RemoteCommandTarget secondTarget =
        center->addCommandTarget(RemoteCommand::nextTrack, [&second] { ++second; });
    // With the first token removed, only the second handler stays on nextTrack.
    center->removeCommandTarget(RemoteCommand::nextTrack, firstTarget);
    // A token is only removed from the command it was added to.
    center->removeCommandTarget(RemoteCommand::play, secondTarget);

    callPlayer("Next");
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return second == 1; }));
    EXPECT_EQ(first, 0);

    // Once its last handler is gone, nextTrack counts as withdrawn, and CanGoNext turns false even
    // though the command is still enabled.
    center->removeCommandTarget(RemoteCommand::nextTrack, secondTarget);
    EXPECT_EQ(playerProperty("CanGoNext"), QVariant(false));
    // These calls still get replies but run nothing, so second stays at 1.
    callPlayer("Next");
    callPlayer("Next");
    EXPECT_EQ(second, 1);
}

} // namespace
} // namespace tovalune::test
