/*
 * Checks how a directory result row derives its preview control, tool tips, stream labels and
 * caption lines from a station group and the player state. It then drives the same rows through
 * the real list, using clicks on delegate parts and the Space, Return and Menu keys. The plain
 * tests build DirectoryRowState values directly. DirectoryResultRows shows results through the
 * browser fixture and finds click points from the delegate's layout.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QListView>
#include <QMenu>

#include "directory_browser_fixture.h"
#include "library/radio_station.h"
#include "stations/directory_result_delegate.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using namespace stations;

// With the defaults every stream is MP3 at 128 kbps under the name "Radio One", so streams made
// here differ only by uuid, URL and votes unless a codec or bitrate is passed.
RadioBrowserStation stream(std::string uuid, std::string url, std::int64_t votes, std::string codec = "MP3",
                           std::int64_t bitrate = 128)
{
    return RecordBuilder(std::move(uuid), "Radio One", url).checkedOK().votes(votes).codec(std::move(codec)).bitrate(
        bitrate);
}

// Three streams in preference order: a, b, c.
RadioBrowserStationGroup threeStreams()
{
    return groupOf({stream("a", "https://a.example/live", 30), stream("b", "https://b.example/live", 20),
                    stream("c", "https://c.example/live", 10)});
}

TEST(DirectoryResultRow, PreviewControlByPlayerState)
{
    const auto group = threeStreams();
    ASSERT_EQ(group.streams.size(), 3U);
    // Each case sets which stream the player previews, if any, and whether that preview failed.
    struct Case {
        const char* what;
        std::optional<std::size_t> previewing;
        bool failed;
        PreviewControl control;
        std::string toolTip;
    };
    // A failure offers Try Another Stream only while a later stream remains; on the last stream,
    // c, it falls back to Stop. A failure with nothing previewed still offers Preview. The tool
    // tip is the previewed stream's URL, or the URL of a when nothing plays.
    const std::vector<Case> cases = {
        {"nothing previewed", std::nullopt, false, PreviewControl::preview, "https://a.example/live"},
        {"nothing previewed, failed elsewhere", std::nullopt, true, PreviewControl::preview, "https://a.example/live"},
        {"first plays", 0, false, PreviewControl::stop, "https://a.example/live"},
        {"first failed", 0, true, PreviewControl::tryAnotherStream, "https://a.example/live"},
        {"second failed", 1, true, PreviewControl::tryAnotherStream, "https://b.example/live"},
        {"last failed", 2, true, PreviewControl::stop, "https://c.example/live"},
    };
    for (const auto& c : cases) {
        const DirectoryRowState row{group, {}, c.previewing ? std::optional(group.streams[*c.previewing]) : std::nullopt,
                                    c.failed};
        EXPECT_EQ(previewControl(row), c.control) << c.what;
        EXPECT_EQ(rowToolTip(row), c.toolTip) << c.what;
    }
    // After a fails, the next stream is b, and the tool tip names b by its codec, bitrate and
    // host.
    const DirectoryRowState firstFailed{group, {}, group.streams[0], true};
    EXPECT_EQ(nextStreamToTry(firstFailed)->stationUUID, "b");
    EXPECT_EQ(tryAnotherStreamToolTip(firstFailed),
              "This stream did not start. Preview MP3 \u00B7 128 kbps (b.example) instead.");
}

// When all streams share a codec and bitrate, the labels add the host to tell them apart. When
// these differ, codec and bitrate alone are enough, and a stream with neither is labelled
// "Stream".
TEST(DirectoryResultRow, StreamLabelsAndSummaryLines)
{
    const auto same = threeStreams();
    for (const auto& record : same.streams)
        EXPECT_EQ(streamLabel(same, record), "MP3 \u00B7 128 kbps (" + record.resolvedURL.host() + ")");
    const auto mixed = groupOf({stream("a", "https://a.example/x", 3, "MP3", 128),
                                stream("b", "https://b.example/x", 2, "AAC", 64),
                                stream("c", "https://c.example/x", 1, "", 0)});
    EXPECT_EQ(streamLabel(mixed, mixed.streams[0]), "MP3 \u00B7 128 kbps");
    EXPECT_EQ(streamLabel(mixed, mixed.streams[1]), "AAC \u00B7 64 kbps");
    EXPECT_EQ(streamLabel(mixed, mixed.streams[2]), "Stream");

    // The caption keeps the first three of the four tags and, for 3 streams, ends with the count;
    // streamLine for 1 stream shows no count. With no tags, codec or bitrate, each part is absent
    // and the caption is empty.
    RadioBrowserStation station = stream("a", "https://a.example/x", 1);
    station.tags = {"rock", "pop", "indie", "jazz"};
    EXPECT_EQ(captionLine(station, 3), "rock, pop, indie \u00B7 MP3 \u00B7 128 kbps \u00B7 3 streams");
    EXPECT_EQ(streamLine(station, 1), "MP3 \u00B7 128 kbps");
    station.tags.clear();
    station.codec.clear();
    station.bitrate = 0;
    EXPECT_EQ(tagLine(station), std::nullopt);
    EXPECT_EQ(streamLine(station, 1), std::nullopt);
    EXPECT_EQ(captionLine(station, 1), "");
}

class DirectoryResultRows : public DirectoryBrowserTest {
protected:
    // Searches, answers with the given groups and makes row 0 current, so key presses on the list
    // act on the first row.
    void showResults(std::vector<RadioBrowserStationGroup> groups)
    {
        typeName("radio");
        wait(500ms);
        directory.answer(std::move(groups));
        browser->resultList().setCurrentIndex(browser->resultModel().index(0));
    }
    DirectoryRowState row(int index = 0) const { return *browser->resultModel().row(index); }
    QStyleOptionViewItem option() const
    {
        QStyleOptionViewItem option;
        option.initFrom(&browser->resultList());
        return option;
    }
    QListView& list() const { return browser->resultList(); }
    // part is a pointer to a Layout member, so this one helper clicks the centre of any part of a
    // row. layoutOf computes that part from the row's visual rect and state.
    void clickPart(int index, QRect DirectoryResultDelegate::Layout::*part)
    {
        const QRect rect = list().visualRect(browser->resultModel().index(index));
        const auto layout = DirectoryResultDelegate::layoutOf(rect, row(index), option());
        click(*list().viewport(), (layout.*part).center());
    }
};

// Clicking Preview plays a. After a fails, Space tries b. Once b plays, Return adds b, the stream
// being heard. With b still playing, Space stops the preview.
TEST_F(DirectoryResultRows, ClicksAndKeysPreviewStopTryAnotherAndAdd)
{
    showResults({threeStreams()});
    clickPart(0, &DirectoryResultDelegate::Layout::previewControl);
    ASSERT_EQ(previews.size(), 1U);
    EXPECT_EQ(previews[0].stationUUID, "a");

    player.preview("Radio One", "https://a.example/live", PlaybackStatus::failed("Radio One", "no audio"));
    EXPECT_EQ(previewControl(row()), PreviewControl::tryAnotherStream);
    pressKey(list(), Qt::Key_Space);
    ASSERT_EQ(previews.size(), 2U);
    EXPECT_EQ(previews[1].stationUUID, "b");

    player.preview("Radio One", "https://b.example/live", PlaybackStatus::playing("Radio One"));
    EXPECT_EQ(previewControl(row()), PreviewControl::stop);
    // Add takes the record being listened to, not the preferred one.
    pressKey(list(), Qt::Key_Return);
    ASSERT_EQ(added.size(), 1U);
    EXPECT_EQ(added[0].stationUUID, "b");
    clickPart(0, &DirectoryResultDelegate::Layout::add);
    EXPECT_EQ(added.size(), 2U);
    pressKey(list(), Qt::Key_Space);
    EXPECT_EQ(stops, 1);
}

// For row 0 with streams a, b and c, the menu has one entry per other stream, first b and then c.
// The Preview and Add items in c's submenu act on c.
TEST_F(DirectoryResultRows, TheStreamsMenuOffersEveryOtherStream)
{
    showResults({threeStreams(), groupOf({stream("solo", "https://solo.example/", 1)})});
    pressKey(list(), Qt::Key_Menu);
    QMenu* menu = browser->resultDelegate().openMenu();
    ASSERT_NE(menu, nullptr);
    const auto entries = menu->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "MP3 \u00B7 128 kbps (b.example)");
    const auto submenu = entries[1]->menu()->actions();
    ASSERT_EQ(submenu.size(), 2);
    EXPECT_EQ(submenu[0]->text(), "Preview");
    EXPECT_EQ(submenu[1]->text(), "Add");
    submenu[0]->trigger();
    ASSERT_EQ(previews.size(), 1U);
    EXPECT_EQ(previews[0].stationUUID, "c");
    submenu[1]->trigger();
    EXPECT_EQ(added.back().stationUUID, "c");
    menu->close();

    // A group with one stream gets no menu at all.
    EXPECT_EQ(browser->resultDelegate().makeStreamsMenu(row(1), &list()), nullptr) << "one stream: no menu";
    EXPECT_EQ(DirectoryResultDelegate::toolTip(DirectoryResultDelegate::Part::streams, row(0)),
              "Other streams the directory lists for this station");
}

// The stored station matches c, not the preferred a, yet the whole row counts as added. Its Add
// button reads Added and is disabled, and Return adds nothing. In the streams menu, only c's entry
// disables Add; b's entry still offers it.
TEST_F(DirectoryResultRows, AStoredMemberMakesTheRowAdded)
{
    auto stored = addStation("My Radio One", "https://c.example/live");
    showResults({threeStreams()});
    browser->setConfiguredStations({stored});
    const auto state = row();
    EXPECT_EQ(storedStation(state), stored) << "any member counts, not only the preferred one";
    const RowButton add = DirectoryResultDelegate::addButton(state);
    EXPECT_EQ(add.text, "Added");
    EXPECT_FALSE(add.enabled);
    EXPECT_EQ(DirectoryResultDelegate::toolTip(DirectoryResultDelegate::Part::add, state),
              "Already added as My Radio One");
    pressKey(list(), Qt::Key_Return);
    EXPECT_TRUE(added.empty());

    auto menu = browser->resultDelegate().makeStreamsMenu(state, &list());
    const auto entries = menu->actions()[1]->menu()->actions();
    EXPECT_EQ(entries[1]->text(), "Added as My Radio One");
    EXPECT_FALSE(entries[1]->isEnabled());
    const auto other = menu->actions()[0]->menu()->actions();
    EXPECT_EQ(other[1]->text(), "Add");
}

}  // namespace
}  // namespace tovalune::test
