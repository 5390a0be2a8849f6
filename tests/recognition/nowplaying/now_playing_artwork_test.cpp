/*
 * Tests how the Now Playing publisher chooses artwork. It asks for the song's cover first, then
 * the station logo, and last a drawn ripples placeholder seeded by the song title or the station
 * name. The fixture holds the player state, logo URL and colour scheme that the publisher reads
 * through callbacks. Each test calls update, runs the manual main thread so the loads are
 * requested, and then answers the scripted sources by index, which lets it choose the order of
 * results. Placeholders are drawn on another thread, so waitForArtwork pumps the main thread until
 * the centre shows artwork.
 */
#include "recognition/nowplaying/now_playing_publisher_fixture.h"

#include "recognition/artwork/placeholder_artwork.h"
#include "recognition/artwork/placeholder_artwork_cache.h"

#include <QColor>
#include <QImage>

namespace tovalune::test {
namespace {

using recognition::ColorScheme;

class NowPlayingArtworkTest : public NowPlayingPublisherFixture {
protected:
    // The fixture builds its publisher while its members are initialised, so the fallback can be
    // set here. By default every source is available: a playing station with a song title, a cover
    // URL and a logo URL. Each test resets the ones it wants missing.
    void SetUp() override
    {
        giveFallback();
        stationLogo = url("https://radio.example/logo.png");
        play("Jazz FM", "So What");
        player.currentTrackArtworkURL = url("https://covers.example/so-what.jpg");
    }

    // Draws the expected placeholder with the same call, the same 512 base size and the same
    // shared cache, so tests can compare whole images for equality. The result is dereferenced, so
    // the call must return an image.
    static QImage placeholder(const std::string& seed, ColorScheme scheme, double scale = 1)
    {
        return *recognition::RipplesArtwork::image(seed, scheme, 512, scale,
                                                   recognition::RipplesArtworkCache::shared());
    }

    // pngBytes fills the whole picture with one colour, so the centre pixel is enough to tell the
    // colour. A null image fails the check rather than being read.
    static bool isFilledWith(const QImage& image, QColor colour)
    {
        return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == colour;
    }
};

TEST_F(NowPlayingArtworkTest, TriesTheSongCoverThenTheStationLogoThenThePlaceholder)
{
    const QByteArray notAnImage("<html>not found</html>");
    // cover and logo are the bytes each scripted source answers with, where nullopt means no
    // bytes. logoAsked says whether a logo request is expected at all, and shown is the centre
    // colour expected as a result.
    const struct {
        const char* label;
        std::optional<QByteArray> cover;
        std::optional<QByteArray> logo;
        bool logoAsked;
        std::optional<QColor> shown; // none: the placeholder
    } cases[] = {
        {"cover", pngBytes(Qt::red), std::nullopt, false, QColor(Qt::red)},
        {"no cover", std::nullopt, pngBytes(Qt::blue), true, QColor(Qt::blue)},
        {"undecodable cover", notAnImage, pngBytes(Qt::blue), true, QColor(Qt::blue)},
        {"neither", std::nullopt, notAnImage, true, std::nullopt},
    };
    // Each row gets fresh sources and a fresh publisher, so request indices start at zero again.
    // giveFallback must follow makePublisher because it sets the fallback on the publisher that is
    // current at the time.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        sources = {};
        publisher = makePublisher();
        giveFallback();
        publisher->update();
        EXPECT_FALSE(shownArtwork()); // nothing until the load is done
        // The loads are only requested once main-thread work runs, so the sources are still empty
        // before this call.
        mainThread.runPending();

        ASSERT_EQ(sources.tracks.size(), 1u);
        EXPECT_EQ(sources.tracks[0].url, *player.currentTrackArtworkURL);
        ScriptedArtworkSources::answer(sources.tracks, 0, entry.cover);
        // A cover that decodes ends the chain, so the "cover" row expects no logo request. A
        // missing or undecodable cover leads to exactly one logo request.
        ASSERT_EQ(sources.logos.size(), entry.logoAsked ? 1u : 0u);
        if (entry.logoAsked) {
            EXPECT_EQ(sources.logos[0].url, *stationLogo);
            ScriptedArtworkSources::answer(sources.logos, 0, entry.logo);
        }

        // In the "neither" row the logo bytes are HTML and do not decode, so the placeholder is
        // drawn. It is seeded with the title "So What", not the station, because a song is known.
        ASSERT_TRUE(waitForArtwork());
        if (entry.shown)
            EXPECT_TRUE(isFilledWith(shownArtwork()->image, *entry.shown));
        else
            EXPECT_EQ(shownArtwork()->image, placeholder("So What", ColorScheme::light));
    }
}

// With no title, no cover URL and no logo, neither source is asked. The placeholder is seeded by
// the station name in the chosen dark scheme and is 512 by 512 at the default scale.
TEST_F(NowPlayingArtworkTest, ThePlaceholderIsForTheStationWhenNoSongIsKnown)
{
    player.currentTrackTitle.reset();
    player.currentTrackArtworkURL.reset();
    stationLogo.reset();
    colorScheme = ColorScheme::dark;
    publisher->update();
    mainThread.runPending();

    EXPECT_TRUE(sources.tracks.empty());
    EXPECT_TRUE(sources.logos.empty());
    ASSERT_TRUE(waitForArtwork());
    EXPECT_EQ(shownArtwork()->image, placeholder("Jazz FM", ColorScheme::dark));
    EXPECT_EQ(shownArtwork()->image.size(), QSize(512, 512));
}

// The scale callback's value is used as given between 1 and 4. No callback, or 0, gives 1, and 9
// is capped at 4. For example, 1.5 draws a 768-pixel-wide image.
TEST_F(NowPlayingArtworkTest, ThePlaceholderIsDrawnAtTheDesktopsScale)
{
    player.currentTrackArtworkURL.reset();
    stationLogo.reset();
    const struct {
        std::optional<double> displayScale;
        double drawnAt;
    } cases[] = {{std::nullopt, 1}, {1.0, 1}, {2.0, 2}, {1.5, 1.5}, {0.0, 1}, {9.0, 4}};
    // Each case needs a new title so the request differs from the previous one and a new
    // placeholder is drawn at that case's scale.
    int song = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayScale ? std::to_string(*c.displayScale) : "no scale given");
        // Built here rather than through giveFallback because displayScale is only set for some
        // rows.
        Publisher::FallbackArtwork fallback{[this] { return stationLogo; }, [this] { return colorScheme; }};
        if (c.displayScale)
            fallback.displayScale = [scale = *c.displayScale] { return scale; };
        publisher->setFallbackArtwork(fallback);
        // A new song: a new request, drawn at the scale of that moment.
        const std::string title = "Song " + std::to_string(++song);
        player.currentTrackTitle = title;
        publisher->update();
        mainThread.runPending();
        ASSERT_TRUE(waitForArtwork());
        EXPECT_EQ(shownArtwork()->image, placeholder(title, ColorScheme::light, c.drawnAt));
        EXPECT_EQ(shownArtwork()->image.width(), static_cast<int>(512 * c.drawnAt));
    }
}

TEST_F(NowPlayingArtworkTest, WithoutFallbackOnlyTheSongCoverIsTried)
{
    // Replacing the publisher drops the fallback that SetUp gave. A failed cover then leaves no
    // artwork and asks for no logo.
    publisher = makePublisher();
    publisher->update();
    mainThread.runPending();
    ASSERT_EQ(sources.tracks.size(), 1u);
    ScriptedArtworkSources::answer(sources.tracks, 0, std::nullopt);
    EXPECT_TRUE(sources.logos.empty());
    EXPECT_FALSE(shownArtwork());

    // Nothing to make artwork from: no load at all.
    player.currentTrackArtworkURL.reset();
    // With neither a cover URL nor a fallback there is nothing to load, so the track request count
    // stays at one.
    publisher->update();
    mainThread.runPending();
    EXPECT_EQ(sources.tracks.size(), 1u);
    EXPECT_FALSE(shownArtwork());
}

// Two cover loads overlap. The first load's answer arrives after the song changed, so it publishes
// nothing and starts no logo request, even though it decodes. Only the second load's green cover
// is shown.
TEST_F(NowPlayingArtworkTest, ASongChangeWhileTheCoverLoadsDropsTheOldCover)
{
    publisher->update();
    mainThread.runPending();
    ASSERT_EQ(sources.tracks.size(), 1u);

    player.currentTrackTitle = "Giant Steps";
    player.currentTrackArtworkURL = url("https://covers.example/giant-steps.jpg");
    publisher->update();
    mainThread.runPending();
    ASSERT_EQ(sources.tracks.size(), 2u);

    // Snapshot taken so the stale answer can be shown to trigger no centre update at all.
    const std::size_t updatesBefore = center.infoUpdateCount();
    ScriptedArtworkSources::answer(sources.tracks, 0, pngBytes(Qt::red));
    EXPECT_EQ(center.infoUpdateCount(), updatesBefore);
    EXPECT_FALSE(shownArtwork());
    EXPECT_TRUE(sources.logos.empty());

    ScriptedArtworkSources::answer(sources.tracks, 1, pngBytes(Qt::green));
    ASSERT_TRUE(shownArtwork());
    EXPECT_TRUE(isFilledWith(shownArtwork()->image, Qt::green));
    EXPECT_EQ(center.info()->title, "Giant Steps");
}

TEST_F(NowPlayingArtworkTest, ATitleChangeWhileThePlaceholderIsDrawnShowsOnlyTheNewerOne)
{
    player.currentTrackArtworkURL.reset();
    stationLogo.reset();
    publisher->update();
    // The first placeholder's drawing is already queued when the title changes, so two drawings
    // are in flight.
    mainThread.runPending();  // the drawing of the first placeholder is under way
    player.currentTrackTitle = "Giant Steps";
    publisher->update();
    // Counted after the second update, so the single extra update expected below can only be the
    // newer artwork.
    const std::size_t updates = center.infoUpdateCount();

    ASSERT_TRUE(waitForArtwork());
    EXPECT_EQ(shownArtwork()->image, placeholder("Giant Steps", ColorScheme::light));
    // The queue draws in order, so the first picture came back before this one: dropped.
    EXPECT_EQ(center.infoUpdateCount(), updates + 1);
    EXPECT_EQ(center.info()->title, "Giant Steps");
}

TEST_F(NowPlayingArtworkTest, AnUnchangedRequestKeepsItsArtworkAndStartsNoLoad)
{
    publisher->update();
    mainThread.runPending();
    ScriptedArtworkSources::answer(sources.tracks, 0, pngBytes(Qt::red));
    const auto shown = shownArtwork();
    ASSERT_TRUE(shown);

    // Going from playing to waiting on the same station and song leaves the cover URL and scheme
    // unchanged. No new request is made, and the same artwork object stays shown.
    player.playbackStatus = PlaybackStatus::waiting("Jazz FM");
    publisher->update();
    mainThread.runPending();
    EXPECT_EQ(sources.tracks.size(), 1u);
    EXPECT_EQ(shownArtwork(), shown);
}

TEST_F(NowPlayingArtworkTest, AnAppearanceChangeReplacesEvenADownloadedCover)
{
    publisher->update();
    mainThread.runPending();
    ScriptedArtworkSources::answer(sources.tracks, 0, pngBytes(Qt::red));
    const auto light = shownArtwork();
    ASSERT_TRUE(light);

    // The colour scheme is part of the artwork request. Changing it clears the shown artwork at
    // once and asks for the cover again. Identical bytes still give a new artwork object, so the
    // pointers differ.
    colorScheme = ColorScheme::dark;
    publisher->update();
    EXPECT_FALSE(shownArtwork());
    mainThread.runPending();
    ASSERT_EQ(sources.tracks.size(), 2u);
    ScriptedArtworkSources::answer(sources.tracks, 1, pngBytes(Qt::red));
    ASSERT_TRUE(shownArtwork());
    EXPECT_NE(shownArtwork(), light);
}

TEST_F(NowPlayingArtworkTest, APreviewShowsItsOwnPlaceholderNotTheLastStationsLogo)
{
    // The previewed name differs from lastStationName. No logo is asked for, and the placeholder
    // is seeded by the previewed name.
    player.playbackStatus = PlaybackStatus::playing("Directory Find");
    player.lastStationName = "Jazz FM";
    player.currentTrackTitle.reset();
    player.currentTrackArtworkURL.reset();
    player.isPreviewing = true;
    publisher->update();
    mainThread.runPending();

    EXPECT_TRUE(sources.logos.empty());
    ASSERT_TRUE(waitForArtwork());
    EXPECT_EQ(shownArtwork()->image, placeholder("Directory Find", ColorScheme::light));

    // Stopped, the last stored station is shown again, with its logo.
    player.playbackStatus = PlaybackStatus::stopped();
    // Once stopped and not previewing, the info falls back to lastStationName, and the logo is
    // requested for it.
    player.isPreviewing = false;
    publisher->update();
    mainThread.runPending();
    ASSERT_EQ(sources.logos.size(), 1u);
    ScriptedArtworkSources::answer(sources.logos, 0, pngBytes(Qt::blue));
    ASSERT_TRUE(shownArtwork());
    EXPECT_TRUE(isFilledWith(shownArtwork()->image, Qt::blue));
    EXPECT_EQ(center.info()->title, "Jazz FM");
}

TEST_F(NowPlayingArtworkTest, AResultArrivingAfterThePublisherIsGoneIsDropped)
{
    publisher->update();
    mainThread.runPending();
    ASSERT_EQ(sources.tracks.size(), 1u);
    const std::size_t updates = center.infoUpdateCount();
    // The cover request is still pending when the publisher is destroyed. Calling its handler
    // afterwards must neither update the centre nor start a logo request.
    publisher.reset();
    ScriptedArtworkSources::answer(sources.tracks, 0, pngBytes(Qt::red));
    EXPECT_EQ(center.infoUpdateCount(), updates);
    EXPECT_TRUE(sources.logos.empty());
}

} // namespace
} // namespace tovalune::test
