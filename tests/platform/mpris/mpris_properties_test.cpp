/*
 * Checks the Player properties the centre derives from NowPlayingInfo, playback state and the
 * fixture's fake clock, and the signals and files that follow from them. PlaybackStatus, Metadata
 * and Position are read directly over the bus. PropertiesChanged and Seeked are recorded so tests
 * can count the announcements and see what each one named. Artwork is written as PNG files under
 * the fixture's artwork parent and announced asynchronously, so those tests poll with waitUntil
 * while pumping Qt events. Some tests rebuild the centre with a different artwork parent and point
 * service at its new bus name.
 */
#include "support/mpris_test_fixture.h"

#include <QDBusObjectPath>
#include <QImage>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using platform::NowPlayingInfo;
using platform::NowPlayingPlaybackState;

class MprisProperties : public MprisTestFixture {
protected:
    // Only title, artist and album are set; elapsed time, rate and artwork keep NowPlayingInfo's
    // defaults.
    static NowPlayingInfo item(std::string title, std::string artist = "Jazz FM", std::string album = "Live Radio")
    {
        NowPlayingInfo info;
        info.title = std::move(title);
        info.artist = std::move(artist);
        info.albumTitle = std::move(album);
        return info;
    }

    QVariantMap metadata() { return playerProperty("Metadata").toMap(); }

    static std::set<QString> changedNames(const QDBusMessage& signal)
    {
        std::set<QString> names;
        // Argument 1 of PropertiesChanged is the map of changed values, and only its keys are
        // collected.
        for (const QString& key : plainDBusValue(signal.arguments().value(1)).toMap().keys())
            names.insert(key);
        return names;
    }

    // The artwork address once the centre has one other than `previous`; empty when none came.
    QString waitForArtUrl(const QString& previous = {})
    {
        QString shown;
        waitUntil(pumpQtEvents, [&] {
            shown = metadata().value("mpris:artUrl").toString();
            // Requiring an address different from previous keeps the old picture's address from
            // being taken for the new one.
            return !shown.isEmpty() && shown != previous;
        });
        return shown;
    }

    // Every artwork address the desktop was told of, in order.
    static std::vector<QString> announcedArtUrls(const DBusSignalRecorder& changes)
    {
        std::vector<QString> urls;
        for (const QDBusMessage& signal : changes.messages()) {
            const QString url = plainDBusValue(signal.arguments().value(1))
                                    .toMap().value("Metadata").toMap().value("mpris:artUrl").toString();
            // Signals that carry no artUrl, such as status-only ones or ones that drop the
            // artwork, are skipped.
            if (!url.isEmpty())
                urls.push_back(url);
        }
        return urls;
    }

    // Makes a solid-colour ARGB32 picture, 40×30 unless a size is given, wrapped as shared const
    // artwork the way the centre takes it.
    static std::shared_ptr<const platform::NowPlayingArtwork> artwork(QColor colour, QSize size = {40, 30})
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return std::make_shared<const platform::NowPlayingArtwork>(platform::NowPlayingArtwork{image});
    }
};

TEST_F(MprisProperties, PlaybackStatusFollowsTheState)
{
    EXPECT_EQ(playerProperty("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    const struct {
        NowPlayingPlaybackState state;
        const char* shown;
    } cases[] = {{NowPlayingPlaybackState::playing, "Playing"},
                 {NowPlayingPlaybackState::paused, "Paused"},
                 {NowPlayingPlaybackState::stopped, "Stopped"}};
    // Stopped comes last, so the case shows a return to Stopped from Paused and not only the
    // starting value.
    for (const auto& entry : cases) {
        center->setPlaybackState(entry.state);
        EXPECT_EQ(playerProperty("PlaybackStatus").toString(), QString::fromLatin1(entry.shown));
    }
}

TEST_F(MprisProperties, MetadataShowsTheItemWithATrackIdOfOurOwn)
{
    // With no item set, Metadata is an empty map, not even a track id.
    EXPECT_TRUE(metadata().isEmpty());

    center->setNowPlayingInfo(item("Blue in Green"));
    const QVariantMap shown = metadata();
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("Blue in Green"));
    EXPECT_EQ(shown.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Jazz FM")});
    EXPECT_EQ(shown.value("xesam:album").toString(), QStringLiteral("Live Radio"));
    EXPECT_FALSE(shown.contains("mpris:length")); // live
    EXPECT_FALSE(shown.contains("mpris:artUrl"));
    // The track id is an object path under the app's own prefix, so it can be compared between
    // updates.
    const QString trackId = shown.value("mpris:trackid").value<QDBusObjectPath>().path();
    EXPECT_TRUE(trackId.startsWith(QStringLiteral("/io/quorvane/Sorrelkin/Track/"))) << trackId.toStdString();

    // A new subtitle is the same item; a new title is a new one.
    center->setNowPlayingInfo(item("Blue in Green", "Jazz FM", "Buffering"));
    EXPECT_EQ(metadata().value("mpris:trackid").value<QDBusObjectPath>().path(), trackId);
    center->setNowPlayingInfo(item("So What"));
    EXPECT_NE(metadata().value("mpris:trackid").value<QDBusObjectPath>().path(), trackId);

    // Clearing the item empties Metadata again.
    center->setNowPlayingInfo(std::nullopt);
    EXPECT_TRUE(metadata().isEmpty());
}

TEST_F(MprisProperties, InvalidUtf8IsReplacedBeforeItReachesTheBus)
{
    // The literal is split after \xE9 so that the escape cannot swallow "d" as a hex digit. \xC3
    // followed by a space, a lone \xFF and \xE9 followed by "d" are each invalid UTF-8, and each
    // becomes one U+FFFD.
    center->setNowPlayingInfo(item("Caf\xC3 \xFF", "Ra\xE9" "dio"));
    const QVariantMap shown = metadata();
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral(u"Caf\uFFFD \uFFFD"));
    EXPECT_EQ(shown.value("xesam:artist").toStringList(), QStringList{QStringLiteral(u"Ra\uFFFDdio")});
    // The object is still there: the bus did not drop our connection over a bad string.
    EXPECT_EQ(playerProperty("PlaybackStatus").toString(), QStringLiteral("Stopped"));
}

TEST_F(MprisProperties, ControlCodesBecomeSpacesBeforeTheyReachTheBus)
{
    // ESC, BEL, CR, LF, tab, DEL and the C1 code U+009B each become one space while the printable
    // text stays. For example, "\x1B]0;title\x07Song" shows as " ]0;title Song".
    center->setNowPlayingInfo(item("\x1B]0;title\x07Song\r\nTwo\u009B", "Jazz\tFM\x7F", "Live\x1B[2J"));
    const QVariantMap shown = metadata();
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral(" ]0;title Song  Two "));
    EXPECT_EQ(shown.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Jazz FM ")});
    EXPECT_EQ(shown.value("xesam:album").toString(), QStringLiteral("Live [2J"));
}

TEST_F(MprisProperties, PropertiesChangedNamesOnlyWhatChanged)
{
    const auto changes = recordPropertiesChanged();

    // Both changes made before events are processed go out as one signal that names both
    // properties.
    center->setPlaybackState(NowPlayingPlaybackState::playing);
    center->setNowPlayingInfo(item("Blue in Green"));
    ASSERT_TRUE(changes->waitForCount(1));
    const QDBusMessage first = changes->messages().at(0);
    EXPECT_EQ(first.arguments().value(0).toString(), playerInterface());
    EXPECT_EQ(changedNames(first), (std::set<QString>{"PlaybackStatus", "Metadata"}));
    // Argument 2, the invalidated list, is empty because new values are sent rather than names
    // alone.
    EXPECT_TRUE(first.arguments().value(2).toStringList().isEmpty());
    const QVariantMap firstValues = plainDBusValue(first.arguments().value(1)).toMap();
    EXPECT_EQ(firstValues.value("PlaybackStatus").toString(), QStringLiteral("Playing"));
    EXPECT_EQ(firstValues.value("Metadata").toMap().value("xesam:title").toString(), QStringLiteral("Blue in Green"));

    // The same again (only the elapsed time moved on), then a pause.
    clock.advance(3s);
    NowPlayingInfo again = item("Blue in Green");
    again.elapsedPlaybackTime = 3;
    center->setNowPlayingInfo(again);
    // Setting the same title again with only the elapsed time moved, and the same playing state,
    // changes nothing that is announced. processEvents lets any such signal go out before the
    // pause so that it would show as its own message.
    center->setPlaybackState(NowPlayingPlaybackState::playing);
    QCoreApplication::processEvents();
    center->setPlaybackState(NowPlayingPlaybackState::paused);
    ASSERT_TRUE(changes->waitForCount(2));
    EXPECT_EQ(changedNames(changes->messages().at(1)), std::set<QString>{"PlaybackStatus"});

    // CanGoNext needs both the command enabled and a handler, and the third signal carries that
    // single value.
    center->setCommandEnabled(platform::RemoteCommand::nextTrack, true);
    center->addCommandTarget(platform::RemoteCommand::nextTrack, [] {});
    ASSERT_TRUE(changes->waitForCount(3));
    EXPECT_EQ(plainDBusValue(changes->messages().at(2).arguments().value(1)).toMap(),
              (QVariantMap{{"CanGoNext", true}}));

    // A change undone before it was announced is not announced.
    center->setPlaybackState(NowPlayingPlaybackState::stopped);
    center->setPlaybackState(NowPlayingPlaybackState::paused);
    // Stopped and then paused again in the same turn leaves PlaybackStatus as last announced, so
    // the fourth signal names Metadata only.
    center->setNowPlayingInfo(item("So What"));
    ASSERT_TRUE(changes->waitForCount(4));
    EXPECT_EQ(changedNames(changes->messages().at(3)), std::set<QString>{"Metadata"});
}

TEST_F(MprisProperties, PositionGrowsWhilePlayingAndStandsStillWhilePaused)
{
    NowPlayingInfo playing = item("Blue in Green");
    playing.elapsedPlaybackTime = 10;
    playing.playbackRate = 1;
    center->setNowPlayingInfo(playing);
    EXPECT_EQ(playerProperty("Position"), QVariant(qlonglong(10'000'000)));
    // Position is elapsed time plus rate times the clock's advance: 10 s + 1 × 2.5 s gives
    // 12'500'000 µs.
    clock.advance(2500ms);
    EXPECT_EQ(playerProperty("Position"), QVariant(qlonglong(12'500'000)));

    NowPlayingInfo paused = playing;
    paused.elapsedPlaybackTime = 12.5;
    paused.playbackRate = 0;
    center->setNowPlayingInfo(paused);
    // At rate 0 the 60 s advance adds nothing, so Position stays at 12.5 s.
    clock.advance(60s);
    EXPECT_EQ(playerProperty("Position"), QVariant(qlonglong(12'500'000)));
    // MPRIS forbids rate 0: the pause shows in the status and the position only.
    EXPECT_EQ(playerProperty("Rate"), QVariant(1.0));
}

TEST_F(MprisProperties, SeekedIsSentOnlyWhenThePositionJumps)
{
    const auto seeked = recordPlayerSignal("Seeked");
    const auto changes = recordPropertiesChanged();

    NowPlayingInfo info = item("Blue in Green");
    info.elapsedPlaybackTime = 100;
    info.playbackRate = 1;
    // The first position, 100 s, goes out as a Seeked of 100'000'000 µs.
    center->setNowPlayingInfo(info);
    ASSERT_TRUE(seeked->waitForCount(1));
    EXPECT_EQ(seeked->messages().at(0).arguments().value(0), QVariant(qlonglong(100'000'000)));

    // Steady playback: the update lands where the extrapolation is.
    clock.advance(5s);
    // After 5 s at rate 1 the extrapolation is 105 s. 105.2 s is close enough to count as steady,
    // so this update only brings the title change.
    info.elapsedPlaybackTime = 105.2;
    info.title = "So What";
    center->setNowPlayingInfo(info);
    ASSERT_TRUE(changes->waitForCount(2));

    // A new playback starts over at 0.
    clock.advance(5s);
    // The extrapolation would be about 110 s, so 0 is a jump and brings the second Seeked.
    info.elapsedPlaybackTime = 0;
    info.title = "Giant Steps";
    center->setNowPlayingInfo(info);
    ASSERT_TRUE(changes->waitForCount(3));
    ASSERT_TRUE(seeked->waitForCount(2));
    // Exactly two Seeked signals show that the steady update sent none.
    EXPECT_EQ(seeked->messages().size(), 2u);
    EXPECT_EQ(seeked->messages().at(1).arguments().value(0), QVariant(qlonglong(0)));
}

TEST_F(MprisProperties, ArtworkIsAPrivatePngFileReplacedByANewName)
{
    const auto changes = recordPropertiesChanged();
    const auto red = artwork(Qt::red);
    NowPlayingInfo info = item("Blue in Green");
    info.artwork = red;
    center->setNowPlayingInfo(info);

    // The address is a file: URL to a .png in a folder of its own directly under artworkParent,
    // and that folder has mode 0700.
    const QUrl firstUrl(waitForArtUrl());
    ASSERT_TRUE(firstUrl.isLocalFile()) << firstUrl.toString().toStdString();
    const std::filesystem::path first = firstUrl.toLocalFile().toStdString();
    EXPECT_EQ(first.extension(), ".png");
    EXPECT_EQ(first.parent_path().parent_path(), artworkParent.path());
    struct stat folder {};
    ASSERT_EQ(::stat(first.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // The PNG decodes back to the 40×30 red picture.
    const QImage written(QString::fromStdString(first.string()));
    EXPECT_EQ(written.size(), QSize(40, 30));
    EXPECT_EQ(written.pixelColor(5, 5), QColor(Qt::red));

    // The same picture again keeps its file.
    info.albumTitle = "Buffering";
    // The same artwork object with only the album changed keeps its address.
    center->setNowPlayingInfo(info);
    EXPECT_EQ(QUrl(metadata().value("mpris:artUrl").toString()), firstUrl);

    info.artwork = artwork(Qt::blue);
    center->setNowPlayingInfo(info);
    const std::filesystem::path second = QUrl(waitForArtUrl(firstUrl.toString())).toLocalFile().toStdString();
    EXPECT_NE(second, first);
    EXPECT_TRUE(std::filesystem::exists(second));
    // The old file goes once the desktop has been told of the change.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] {
        const auto urls = announcedArtUrls(*changes);
        return !urls.empty() && QUrl(urls.back()).toLocalFile().toStdString() == second.string();
    }));
    EXPECT_FALSE(std::filesystem::exists(first));

    info.artwork = nullptr;
    const std::size_t announcements = changes->messages().size();
    // Dropping the artwork removes artUrl at once, and by the next announcement the second file
    // has been deleted too.
    center->setNowPlayingInfo(info);
    EXPECT_FALSE(metadata().contains("mpris:artUrl"));
    ASSERT_TRUE(changes->waitForCount(announcements + 1));
    EXPECT_FALSE(std::filesystem::exists(second));

    const std::filesystem::path folderPath = first.parent_path();
    // Destroying the centre removes its artwork folder.
    center.reset();
    EXPECT_FALSE(std::filesystem::exists(folderPath));
}

TEST_F(MprisProperties, ArtworkUrlIsPercentEncoded)
{
    platform::MprisNowPlayingCenter::Options options;
    // The parent's name holds a space and a non-ASCII letter. The centre is rebuilt with it, and
    // service follows the new bus name.
    options.artworkParent = artworkParent.path() / "Caché Folder";
    center.reset();
    center = std::make_unique<platform::MprisNowPlayingCenter>(QDBusConnection::sessionBus(), options, clock);
    service = center->busName();

    NowPlayingInfo info = item("Blue in Green");
    info.artwork = artwork(Qt::red);
    center->setNowPlayingInfo(info);
    const QString artUrl = waitForArtUrl();
    EXPECT_FALSE(artUrl.contains(QLatin1Char(' '))) << artUrl.toStdString();
    // "é" is UTF-8 C3 A9 and a space is 20; both appear percent-encoded in the address.
    EXPECT_TRUE(artUrl.contains(QLatin1String("Cach%C3%A9%20Folder"))) << artUrl.toStdString();
    // Strict parsing shows the address is a valid URL that still leads to the written file.
    const std::filesystem::path file = QUrl(artUrl, QUrl::StrictMode).toLocalFile().toStdString();
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(MprisProperties, APictureReplacedWhileItIsWrittenIsNeverAnnounced)
{
    const auto changes = recordPropertiesChanged();
    // Large enough that its file is still being written when the next title comes.
    NowPlayingInfo info = item("Blue in Green");
    info.artwork = artwork(Qt::red, {1024, 1024});
    center->setNowPlayingInfo(info);
    info = item("So What");
    info.artwork = artwork(Qt::blue, {1024, 1024});
    // The second picture replaces the first while the first, at 1024×1024, may still be written.
    center->setNowPlayingInfo(info);

    const QString shown = waitForArtUrl();
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !announcedArtUrls(*changes).empty(); }));
    // Only the blue picture's address is ever announced.
    EXPECT_EQ(announcedArtUrls(*changes), std::vector<QString>{shown});
    // Complete when announced: the whole picture reads back.
    const std::filesystem::path file = QUrl(shown).toLocalFile().toStdString();
    const QImage written(QString::fromStdString(file.string()));
    EXPECT_EQ(written.size(), QSize(1024, 1024));
    EXPECT_EQ(written.pixelColor(1000, 1000), QColor(Qt::blue));
    // The replaced picture's file, when it was made at all, is gone.
    EXPECT_TRUE(waitUntil(pumpQtEvents, [&] {
        // One file left in the folder means the replaced picture's file, if one was written, has
        // been removed.
        return std::distance(std::filesystem::directory_iterator(file.parent_path()),
                             std::filesystem::directory_iterator{}) == 1;
    }));
    EXPECT_EQ(metadata().value("xesam:title").toString(), QStringLiteral("So What"));
}

TEST_F(MprisProperties, ArtworkThatCannotBeWrittenIsLeftOut)
{
    platform::MprisNowPlayingCenter::Options options;
    // A file where the folder's parent should be: no folder can be made there.
    options.artworkParent = artworkParent.writeFile("occupied", "x");
    center.reset();
    center = std::make_unique<platform::MprisNowPlayingCenter>(QDBusConnection::sessionBus(), options, clock);
    service = center->busName();

    NowPlayingInfo info = item("Blue in Green");
    info.artwork = artwork(Qt::red);
    center->setNowPlayingInfo(info);
    // The title still shows even though the artwork could not be written, and artUrl is left out.
    const QVariantMap shown = metadata();
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("Blue in Green"));
    EXPECT_FALSE(shown.contains("mpris:artUrl"));
}

} // namespace
} // namespace tovalune::test
