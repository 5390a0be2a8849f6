// The current station's submenu (stop, recording, song links, favourite), favourites from the
// menu and from notifications, song links, and next and previous station.

#include <gtest/gtest.h>

#include "history/favorite_songs.h"
#include "library/played_track.h"
#include <sqlite3.h>

#include "platform/store/sqlite_connection.h"
#include "status_bar_fixture.h"
#include "support/shown_tool_tip.h"
#include "support/temp_dir.h"

namespace tovalune::test {
namespace {

using Lines = std::vector<std::string>;

// Builds a recognised So What track with fixed artist, title and identifiers. Only the Apple Music
// URL varies: it is parsed when given and absent otherwise.
RecognizedTrack recognized(std::optional<std::string> appleMusicURL)
{
    return RecognizedTrack{.displayTitle = "Miles Davis - So What",
                           .artist = "Miles Davis",
                           .title = "So What",
                           .artworkURL = std::nullopt,
                           .appleMusicID = "1440",
                           .appleMusicURL = appleMusicURL ? net::Url::parse(*appleMusicURL) : std::nullopt,
                           .isrc = "USSM15900113",
                           .shazamID = "42",
                           .genres = {}};
}

// Fixture for the current station's submenu. Tests play Jazz, arrange a state and read the
// submenu. player is made public so parameter lambdas given a Submenu& can reach it.
class Submenu : public StatusBarFixture {
public:
    using StatusBarFixture::player;

    // The controller is asked to play, then the fake player reports Jazz playing with mp3
    // recording available. Running pending tasks delivers these updates to the menu.
    void playJazz()
    {
        jazz = addStation("Jazz", 0);
        makeController();
        controller->play(*jazz);
        player.startPlaying(*jazz);
        player.setRecordingAvailability(BroadcastRecordingAvailability::available("mp3"));
        mainThread.runPending();
    }

    // A title update of Jazz, recognised or announced; recorded in the history.
    void publish(const std::string& title, std::optional<RecognizedTrack> track)
    {
        // Sets the fake player's title and recognised track, then publishes an update stamped with
        // the manual clock's wall time. The source is recognized when a track is given and
        // stationMetadata otherwise.
        player.setTrackTitle(title);
        player.recognizedTrack = track;
        TrackTitleUpdate update;
        update.stationID = jazz->persistentModelID();
        update.title = title;
        update.observedAt = mainThread.manualClock().wallNow();
        update.source = track ? TrackTitleSource::recognized : TrackTitleSource::stationMetadata;
        update.recognizedTrack = track;
        player.publishTrackUpdate(update);
        mainThread.runPending();
    }

    // Leaves the current entry with the station's title and nothing identifying, as entries
    // kept from before songs had to be identified are; no recognised song plays.
    void keepOnlyTheStationsTitle()
    {
        // Rewrites every history entry's source to stationMetadata and saves. Clearing the
        // player's recognised track leaves no identified song playing.
        auto entries = container->mainContext().fetch(FetchDescriptor<PlayedTrack>{});
        ASSERT_TRUE(entries.ok());
        for (const auto& entry : entries.value())
            entry->setSourceRawValue(std::string(rawValue(TrackTitleSource::stationMetadata)));
        ASSERT_TRUE(container->mainContext().save().ok());
        player.recognizedTrack.reset();
    }

    QMenu* submenu()
    {
        QMenu& menu = openMenu();
        // The current station's item is the menu's first action, and its submenu is that action's
        // menu. Returns null when the menu is empty or the first item has no submenu.
        return menu.actions().isEmpty() ? nullptr : menu.actions()[0]->menu();
    }

    // Lines with the tool tip of each item after " | ".
    Lines submenuLines()
    {
        QMenu* open = submenu();
        if (open == nullptr)
            return {};
        // index counts only visible actions, separators included, in menu order. This keeps it
        // aligned with the lines visibleMenuLines returns.
        Lines lines = visibleMenuLines(*open);
        std::size_t index = 0;
        for (const QAction* action : open->actions()) {
            if (!action->isVisible())
                continue;
            // Qt gives the text as the tool tip of an item without one.
            const QString toolTip = test::shownToolTip(action->toolTip());
            // Separators and items whose tool tip equals their text without ampersands get nothing
            // appended. "Stop Playing" with no tool tip of its own therefore stays a bare line.
            if (!action->isSeparator() && toolTip != QString(action->text()).remove(QLatin1Char('&')))
                lines[index] += " | " + toolTip.toStdString();
            ++index;
        }
        return lines;
    }

    QAction* submenuAction(const QString& text)
    {
        QMenu* open = submenu();
        // Null when there is no submenu, so a missing item fails an ASSERT_NE rather than
        // crashing.
        return open == nullptr ? nullptr : findAction(*open, text);
    }

    std::shared_ptr<RadioStation> jazz;
};

// arrange runs after playJazz, so every case starts with Jazz playing and recording available.
struct SubmenuCase {
    std::string name;
    std::function<void(Submenu&)> arrange;
    Lines expected;
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const SubmenuCase& submenuCase, std::ostream* out)
{
    *out << submenuCase.name;
}

class SubmenuStates : public Submenu, public ::testing::WithParamInterface<SubmenuCase> {};

TEST_P(SubmenuStates, ShowTheStateOfThePlayingStation)
{
    playJazz();
    GetParam().arrange(*this);
    EXPECT_EQ(submenuLines(), GetParam().expected);
}

// When nothing is identified, both link rows are disabled, each with its own explanation as tool
// tip.
const std::string kNoSearch = "No artist or title is known to search Apple Music for.";
const std::string kNothingCertain = "AudD has not identified this song, so there is nothing certain to search for.";
const Lines kNoLinks = {"Search Apple Music [disabled] | " + kNoSearch, "Search Spotify [disabled] | " + kNothingCertain};

// Assembles the expected submenu: Stop Playing, separator, recording row, separator, link rows,
// separator, favourite row. With the two rows of kNoLinks this gives 8 lines.
Lines submenu(const std::string& recordingRow, const Lines& links, const std::string& favoriteRow)
{
    Lines lines = {"Stop Playing", "---", recordingRow, "---"};
    lines.insert(lines.end(), links.begin(), links.end());
    lines.emplace_back("---");
    lines.push_back(favoriteRow);
    return lines;
}

// The name generator turns each case's name into the test's suffix, such as
// ShowTheStateOfThePlayingStation/Recording.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubmenuStates,
    ::testing::Values(
        SubmenuCase{"PlayingWithoutTitle", [](Submenu&) {},
                    submenu("Start Recording Ctrl+R", kNoLinks, "Add to Favorites [disabled]")},
        SubmenuCase{"Recording",
                    [](Submenu& test) {
                        // While recording, the row reads Stop Recording and is checked.
                        test.player.setRecordingState(
                            BroadcastRecordingState::recording("Jazz", std::chrono::system_clock::now()));
                    },
                    submenu("Stop Recording [on] Ctrl+R", kNoLinks, "Add to Favorites [disabled]")},
        SubmenuCase{"Finishing",
                    [](Submenu& test) { test.player.setRecordingState(BroadcastRecordingState::finishing("Jazz")); },
                    submenu("Finishing Recording… [disabled]", kNoLinks, "Add to Favorites [disabled]")},
        SubmenuCase{"CannotRecordThisStream",
                    [](Submenu& test) {
                        // The unavailability reason becomes the disabled row's tool tip.
                        test.player.setRecordingAvailability(
                            BroadcastRecordingAvailability::unavailable("This stream cannot be recorded"));
                    },
                    submenu("Start Recording [disabled] Ctrl+R | This stream cannot be recorded", kNoLinks,
                            "Add to Favorites [disabled]")},
        SubmenuCase{"StillConnecting",
                    [](Submenu& test) {
                        // Still connecting disables recording even though recording was reported
                        // available.
                        test.player.setState(PlaybackStatus::connecting("Jazz"), test.jazz->persistentModelID(),
                                             true);
                    },
                    submenu("Start Recording [disabled] Ctrl+R", kNoLinks, "Add to Favorites [disabled]")},
        SubmenuCase{"TitleIsTheStationsName", [](Submenu& test) { test.publish("Jazz", std::nullopt); },
                    submenu("Start Recording Ctrl+R", kNoLinks, "Add to Favorites [disabled]")},
        SubmenuCase{"AnnouncedTitleNotIdentified", [](Submenu& test) { test.publish("Some Song", std::nullopt); },
                    // Announced titles make no history entry.
                    submenu("Start Recording Ctrl+R", kNoLinks, "Add to Favorites [disabled]")},
        SubmenuCase{"EntryHoldsNothingIdentifying",
                    [](Submenu& test) {
                        // A recognised update with no artist, no identifiers and no links, whose
                        // entry is then rewritten to the station's title. Favourite stays
                        // disabled, with its explanation.
                        test.publish("Some Song", RecognizedTrack{.displayTitle = "Some Song",
                                                                  .artist = std::nullopt,
                                                                  .title = "Some Song",
                                                                  .artworkURL = std::nullopt,
                                                                  .appleMusicID = std::nullopt,
                                                                  .appleMusicURL = std::nullopt,
                                                                  .isrc = std::nullopt,
                                                                  .shazamID = std::nullopt,
                                                                  .genres = {}});
                        test.keepOnlyTheStationsTitle();
                    },
                    submenu("Start Recording Ctrl+R", kNoLinks,
                            "Add to Favorites [disabled] | Only songs AudD has identified can be added to "
                            "Favorites.")},
        SubmenuCase{"IdentifiedWithAnAppleMusicLink",
                    [](Submenu& test) {
                        // With an Apple Music URL the first link row opens the song instead of
                        // searching for it.
                        test.publish("Miles Davis - So What",
                                     recognized("https://music.apple.com/us/album/so-what/1440?i=1441"));
                    },
                    submenu("Start Recording Ctrl+R",
                            {"Open in Apple Music | Miles Davis - So What\nOpens this song in Apple Music.",
                             "Search Spotify | Miles Davis - So What\nSearches Spotify for this song's artist and "
                             "title."},
                            "Add to Favorites | Miles Davis - So What")},
        SubmenuCase{"IdentifiedWithoutALink",
                    [](Submenu& test) { test.publish("Miles Davis - So What", recognized(std::nullopt)); },
                    submenu("Start Recording Ctrl+R",
                            {"Search Apple Music | Miles Davis - So What\nSearches Apple Music for this song's "
                             "artist and title.",
                             "Search Spotify | Miles Davis - So What\nSearches Spotify for this song's artist and "
                             "title."},
                            "Add to Favorites | Miles Davis - So What")}),
    [](const ::testing::TestParamInfo<SubmenuCase>& info) { return info.param.name; });

TEST_F(Submenu, StationItemShowsTheTitleAndOnlyTheCurrentStationHasASubmenu)
{
    playJazz();
    addStation("Rock", 1);
    publish("Some Song", std::nullopt);
    QMenu& menu = openMenu();
    // The station item shows the name, an em dash and the title, and is checked. Only this current
    // station's item carries a submenu.
    EXPECT_EQ(visibleMenuLines(menu)[0], "Jazz — Some Song [on]");
    EXPECT_EQ(test::shownToolTip(menu.actions()[0]->toolTip()), QStringLiteral("Some Song"));
    EXPECT_NE(menu.actions()[0]->menu(), nullptr);
    EXPECT_EQ(menu.actions()[1]->menu(), nullptr);

    // An 80-character title is elided to 60 characters with one ellipsis, keeping the station name
    // and the start of the title.
    const QString elided = QString::fromStdString(stationItemTitle("Jazz", std::string(80, 'x')));
    EXPECT_EQ(elided.size(), 60);
    EXPECT_TRUE(elided.startsWith(QStringLiteral("Jazz — xx")));
    EXPECT_EQ(elided.count(QStringLiteral("…")), 1);
    // A short title is left whole.
    EXPECT_EQ(stationItemTitle("Jazz", "So What"), "Jazz — So What");
}

TEST_F(Submenu, StopPlayingAndTheRecordingRowAct)
{
    playJazz();
    QAction* record = submenuAction(QStringLiteral("Start Recording"));
    ASSERT_NE(record, nullptr);
    closeMenu();
    record->trigger();
    // The recording row starts recording the playing station, by its name.
    EXPECT_EQ(player.recordedStationName, "Jazz");

    QAction* stopPlaying = submenuAction(QStringLiteral("Stop Playing"));
    ASSERT_NE(stopPlaying, nullptr);
    closeMenu();
    stopPlaying->trigger();
    EXPECT_EQ(player.calls.back(), FakeStationPlayer::stopCall());
    // Stop Playing also clears the station the controller wants to play.
    EXPECT_FALSE(controller->desiredPlaybackStationID());

    player.calls.clear();
    // With nothing playing, toggling recording beeps once and sends the player nothing.
    controller->toggleRecording();
    EXPECT_EQ(beeper.count, 1) << "nothing plays: nothing to record";
    EXPECT_TRUE(player.calls.empty());
}

TEST_F(Submenu, TheRecordingRowUpdatesAtOnceInAnOpenMenu)
{
    playJazz();
    QMenu* open = submenu();
    ASSERT_NE(open, nullptr);
    QAction* row = findAction(*open, QStringLiteral("Start Recording"));
    player.startsRecording = true;
    row->trigger();
    player.setRecordingState(BroadcastRecordingState::recording("Jazz", std::chrono::system_clock::now()));
    mainThread.runPending();
    // The menu stays open, and the very same action now reads Stop Recording.
    EXPECT_EQ(row->text(), QStringLiteral("Stop Recording")) << "the same item, updated in place";
    EXPECT_TRUE(controller->menu().isVisible());
}

TEST_F(Submenu, AddingThenRemovingAFavoriteFlashesHeartsAndClearsTheWholeSong)
{
    playJazz();
    publish("Miles Davis - So What", recognized(std::nullopt));
    // An earlier favourite play of the same song.
    auto earlier = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "Miles Davis - So What",
                                                          .artist = "Miles Davis", .title = "So What",
                                                          .stationName = "Jazz", .isrc = "USSM15900113"});
    container->mainContext().insert(earlier);
    ASSERT_TRUE(container->mainContext().save().ok());

    QAction* add = submenuAction(QStringLiteral("Add to Favorites"));
    ASSERT_NE(add, nullptr);
    closeMenu();
    add->trigger();
    // Adding flashes the filled heart in the status item.
    EXPECT_EQ(statusItem->image(), (platform::StatusItemImage{"heart.fill", "Added to Favorites"}));
    earlier->setFavoritedAt(platform::toStoreDate(std::chrono::system_clock::now()));
    ASSERT_TRUE(container->mainContext().save().ok());

    QAction* remove = submenuAction(QStringLiteral("Remove from Favorites"));
    ASSERT_NE(remove, nullptr);
    closeMenu();
    remove->trigger();
    EXPECT_EQ(statusItem->image(), (platform::StatusItemImage{"heart", "Removed from Favorites"}));
    FetchDescriptor<PlayedTrack> favorites;
    favorites.predicate = favoritesPredicate();
    // Removal unmarks every favourite play of the song, including the earlier one, and flashes the
    // empty heart.
    EXPECT_TRUE(container->mainContext().fetch(favorites)->empty()) << "every play of the song is unmarked";
}

TEST_F(Submenu, AFailedFavoriteSaveUndoesOnlyTheToggle)
{
    TempDir folder;
    const auto path = folder.path() / "library.store";
    // The container is replaced before playJazz, so the controller is built on an on-disk store
    // that a second SQLite connection can alter.
    container = ModelContainer::open(ModelConfiguration::onDisk(path)).value();
    playJazz();
    publish("Miles Davis - So What", recognized(std::nullopt));
    QAction* add = submenuAction(QStringLiteral("Add to Favorites"));
    ASSERT_NE(add, nullptr);
    closeMenu();

    // A history entry waiting for the next save.
    auto pending = PlayedTrack::make(PlayedTrack::Fields{.displayTitle = "Pending", .stationName = "Jazz"});
    container->mainContext().insert(pending);
    auto connection = platform::SqliteConnection::open(path.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(connection.ok());
    // The trigger aborts every update to PlayedTrack with a message. This makes the favourite's
    // save fail while the pending insert stays queued.
    ASSERT_TRUE(connection->execute("CREATE TRIGGER refuse BEFORE UPDATE ON PlayedTrack "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END").ok());

    add->trigger();
    // The single alert carries the SQLite message. The toggle is rolled back, and the pending
    // insert is kept rather than discarded.
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].title, "Could Not Update Favorites");
    EXPECT_NE(alerts.alerts[0].message.find("refused"), std::string::npos);
    FetchDescriptor<PlayedTrack> favorites;
    favorites.predicate = favoritesPredicate();
    EXPECT_TRUE(container->mainContext().fetch(favorites)->empty()) << "the toggle is undone";
    EXPECT_TRUE(pending->isInserted()) << "the pending entry is kept for the next save";
    EXPECT_NE(statusItem->image().symbolName, "heart.fill");

    ASSERT_TRUE(connection->execute("DROP TRIGGER refuse").ok());
    // With the trigger dropped, the next save succeeds and writes the pending entry.
    ASSERT_TRUE(container->mainContext().save().ok());
    EXPECT_FALSE(pending->isInserted());
}

// ---- From notifications ----

TEST_F(Submenu, NotificationActionsFindTheirEntryOrExplain)
{
    playJazz();
    // An entry kept from before songs had to be identified.
    const std::string entryIdentifier = "notification-1";
    container->mainContext().insert(PlayedTrack::make(
        PlayedTrack::Fields{.displayTitle = "Some Song", .stationName = "Jazz", .notificationIdentifier = entryIdentifier}));
    ASSERT_TRUE(container->mainContext().save().ok());

    // Four calls yield four alerts, in call order: no identifier, an unidentified entry, an
    // unknown identifier, and an entry with no Apple Music link.
    controller->addTrackToFavorites(std::nullopt);
    controller->addTrackToFavorites(entryIdentifier);
    controller->openTrack("unknown", StatusBarCommands::TrackDestination::spotify, std::nullopt);
    controller->openTrack(entryIdentifier, StatusBarCommands::TrackDestination::appleMusic, std::nullopt);
    const std::vector<platform::WarningAlert> expected = {
        {"Could Not Add to Favorites", "This track is no longer available in playback history.", {"OK"}},
        {"Could Not Add to Favorites", "Only songs AudD has identified can be favorites.", {"OK"}},
        {"Could Not Open Track", "This track is no longer available in playback history.", {"OK"}},
        {"Could Not Open Track", "Tovalune could not open this track in Apple Music.", {"OK"}},
    };
    EXPECT_EQ(alerts.alerts, expected);

    // The browser and the music application get a notification's token, so that they may
    // come to the front.
    urlOpener.handledSchemes = {"music"};
    // The music handler exists but refuses, so the link falls back to https. Both attempts carry
    // the same activation token.
    urlOpener.refused = {"music"};
    controller->openTrackURL(*net::Url::parse("https://music.apple.com/us/album/1?i=2"), "token-9", {});
    EXPECT_EQ(urlOpener.opened, (std::vector<std::string>{"music://music.apple.com/us/album/1?i=2",
                                                          "https://music.apple.com/us/album/1?i=2"}));
    EXPECT_EQ(urlOpener.activationTokens, (std::vector<std::optional<std::string>>{"token-9", "token-9"}));
}

// ---- Song links ----

struct LinkCase {
    // Fields, in order: the case name, the link, the schemes the fake opener handles, the schemes
    // it refuses, the expected answer, and the URLs expected to be tried, in order.
    std::string name;
    std::string url;
    std::set<std::string> handledSchemes;
    std::set<std::string> refused;
    bool opens;
    std::vector<std::string> opened;
};

void PrintTo(const LinkCase& linkCase, std::ostream* out)
{
    *out << linkCase.name;
}

class OpenTrackURL : public StatusBarFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(OpenTrackURL, OpensOnlyWebLinksPreferringTheMusicApplication)
{
    const LinkCase& linkCase = GetParam();
    urlOpener.handledSchemes = linkCase.handledSchemes;
    urlOpener.refused = linkCase.refused;
    makeController();
    std::optional<bool> opened;
    controller->openTrackURL(*net::Url::parse(linkCase.url), [&opened](bool answer) { opened = answer; });
    // Pending work runs before the check, so an answer delivered through a posted task still lands
    // in opened.
    mainThread.runPending();
    EXPECT_EQ(opened, linkCase.opens);
    EXPECT_EQ(urlOpener.opened, linkCase.opened);
}

// The Apple Music web link and its music-scheme form, with the same host, path and query.
const std::string kAppleMusic = "https://music.apple.com/us/album/so-what/1440?i=1441";
const std::string kMusicApp = "music://music.apple.com/us/album/so-what/1440?i=1441";

// An https Apple Music link goes to the music app when its scheme is handled, and falls back to
// the web page when the app is missing or refuses. A Spotify link opens as is. A refused https
// link answers false after one attempt. Plain http, file and other schemes answer false without
// any attempt.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenTrackURL,
    ::testing::Values(LinkCase{"MusicAppClaimsTheLink", kAppleMusic, {"music"}, {}, true, {kMusicApp}},
                      LinkCase{"NoMusicAppOpensTheWebPage", kAppleMusic, {}, {}, true, {kAppleMusic}},
                      LinkCase{"MusicAppDeclines", kAppleMusic, {"music"}, {"music"}, true, {kMusicApp, kAppleMusic}},
                      LinkCase{"SpotifyOpensOnTheWeb", "https://open.spotify.com/search/So%20What", {"music"}, {},
                               true, {"https://open.spotify.com/search/So%20What"}},
                      LinkCase{"NothingOpensIt", kAppleMusic, {}, {"https"}, false, {kAppleMusic}},
                      LinkCase{"PlainHttpIsRefused", "http://music.apple.com/us/album/1", {"music"}, {}, false, {}},
                      LinkCase{"FileIsRefused", "file:///etc/passwd", {}, {}, false, {}},
                      LinkCase{"OtherSchemeIsRefused", "javascript:alert(1)", {}, {}, false, {}}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST_F(Submenu, ChoosingALinkOpensItOrAlerts)
{
    playJazz();
    publish("Miles Davis - So What", recognized(std::nullopt));
    QAction* spotify = submenuAction(QStringLiteral("Search Spotify"));
    ASSERT_NE(spotify, nullptr);
    closeMenu();
    spotify->trigger();
    ASSERT_EQ(urlOpener.opened.size(), 1u);
    // The Spotify row opens an https search under open.spotify.com/search/.
    EXPECT_EQ(urlOpener.opened[0].rfind("https://open.spotify.com/search/", 0), 0u);

    // Once https is refused, the same row alerts with a Spotify-specific message.
    urlOpener.refused = {"https"};
    spotify->trigger();
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].message, "Tovalune could not open this track in Spotify.");
}

// ---- Next and previous ----

TEST_F(StatusBarFixture, RemoteNextAndPreviousStepThroughThePlayableStations)
{
    // Positions 0 to 3. The ftp station counts as unplayable and is skipped when stepping.
    auto first = addStation("First", 0);
    addStation("Unplayable", 1, "ftp://radio.example/x");
    auto second = addStation("Second", 2);
    auto third = addStation("Third", 3);
    makeController();

    struct Step {
        platform::RemoteCommand command;
        std::shared_ptr<RadioStation> expected;
        std::string symbol;
    };
    // Nothing wanted or played yet: next starts at the first, then it wraps both ways.
    for (const Step& step : std::vector<Step>{{platform::RemoteCommand::nextTrack, first, "forward.fill"},
                                              {platform::RemoteCommand::previousTrack, third, "backward.fill"},
                                              {platform::RemoteCommand::nextTrack, first, "forward.fill"},
                                              {platform::RemoteCommand::nextTrack, second, "forward.fill"}}) {
        // Next goes to First. Previous from First wraps to Third. Next from Third wraps to First.
        // Next then goes to Second, skipping Unplayable. Each press flashes a forward or backward
        // symbol.
        nowPlayingCenter.press(step.command);
        mainThread.runPending();
        EXPECT_EQ(controller->desiredPlaybackStationID(), step.expected->persistentModelID()) << step.expected->name();
        EXPECT_EQ(statusItem->image().symbolName, step.symbol);
    }

    // During a preview the last station is the reference; an unplayable one starts at an end.
    controller->startPreview(RadioBrowserStation{.name = "Preview", .resolvedURL = *net::Url::parse("https://p.example")});
    // During the preview, the player's last station is the reference, so +1 from Third wraps to
    // First. With no last station, -1 starts at the end, Third.
    player.setLastStationID(third->persistentModelID());
    EXPECT_EQ(controller->stepStation(+1), first);
    player.setLastStationID(std::nullopt);
    EXPECT_EQ(controller->stepStation(-1), third);
}

TEST_F(StatusBarFixture, NextWithOneOrNoPlayableStation)
{
    makeController();
    // With no stations, next fails and beeps once.
    EXPECT_FALSE(controller->playNextStation());
    EXPECT_EQ(beeper.count, 1);

    auto only = addStation("Only", 0);
    controller->play(*only);
    // With a single station, next and previous both succeed, and the last call replays that
    // station.
    EXPECT_TRUE(controller->playNextStation());
    EXPECT_TRUE(controller->playPreviousStation());
    EXPECT_EQ(player.calls.back(), FakeStationPlayer::playCall(*only));
}

} // namespace
} // namespace tovalune::test
