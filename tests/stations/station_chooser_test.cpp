/*
 * Tests the suggested-stations chooser against two fixed sets. In the German set, suggestions a to
 * d have title flags false, true, absent and absent, and only d is not preselected. The French set
 * has f1, which is preselected, and f2. make() builds the view for a chosen set and ticked UUIDs,
 * recording previews, preview stops and add counts. Assertions cover the add button's title, set
 * switching, inserted stations and their sort order, delegate notes and tooltips, the preview
 * banner, save failures and keys.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListView>
#include <QPushButton>

#include <algorithm>

#include "library/radio_station.h"
#include "stations/empty_state_view.h"
#include "stations/station_chooser_view.h"
#include "stations/station_list_operations.h"
#include "stations/station_preview_banner.h"
#include "stations/suggested_station_delegate.h"
#include "stations/suggested_station_model.h"
#include "stations_fixture.h"
#include "support/recording_window_alerts.h"

namespace tovalune::test {
namespace {

using namespace stations;

// An absent titles value means it is unknown whether the station publishes song titles.
SuggestedStation suggestion(std::string uuid, std::string url, bool preselected, std::optional<bool> titles = {})
{
    SuggestedStation station;
    station.stationUUID = uuid;
    station.name = "Station " + uuid;
    station.url = *net::Url::parse(url);
    station.codec = "MP3";
    station.bitrate = 128;
    station.preselected = preselected;
    station.publishesTitles = titles;
    return station;
}

SuggestedStations fixture()
{
    SuggestedStationSet german{.id = "de", .title = "Deutsch", .languages = {"de"}};
    german.checkedOn = StoreDate{std::chrono::seconds{1'746'000'000}};
    german.stations = {suggestion("a", "https://a.example/live", true, false),
                       suggestion("b", "https://b.example/live", true, true),
                       suggestion("c", "https://c.example/live", true),
                       suggestion("d", "https://d.example/live", false)};
    SuggestedStationSet french{.id = "fr", .title = "Français", .languages = {"fr"}};
    french.stations = {suggestion("f1", "https://f1.example/", true), suggestion("f2", "https://f2.example/", false)};
    return SuggestedStations{{german, french}};
}

class StationChooserTest : public WidgetTest {
protected:
    // By default the German set is shown with its three preselected stations ticked.
    void make(std::string setID = "de", std::set<std::string> selected = {"a", "b", "c"})
    {
        view = std::make_unique<StationChooserView>(
            StationChooserServices{*container_, player, alerts}, fixture(), std::move(setID), std::move(selected),
            StationChooserActions{
                .preview = [this](const RadioBrowserStation& record) { previews.push_back(record); },
                .stopPreview = [this] { ++stops; },
                .didAdd = [this](std::size_t count) { added.push_back(count); },
            });
        view->show();
    }

    std::string addTitle() const { return view->addButton().text().toStdString(); }
    // Reads the stored stations through StationListOperations on the main context, in its list
    // order.
    std::vector<std::shared_ptr<RadioStation>> stored() const { return StationListOperations(*context()).stations(); }
    ModelContext* context() const { return &container_->mainContext(); }

    FakePlayerState player;
    RecordingWindowAlerts alerts;
    std::vector<RadioBrowserStation> previews;
    int stops = 0;
    std::vector<std::size_t> added;
    std::unique_ptr<StationChooserView> view;
};

TEST_F(StationChooserTest, TheAddButtonCountsTickedStationsNotYetStored)
{
    // The trailing slash does not stop this station from matching suggestion c's address, so c
    // counts as already stored.
    addStation("Mine", "https://c.example/live/", 4);
    make();
    EXPECT_EQ(view->size(), QSize(640, 560));
    EXPECT_EQ(view->setPicker().objectName(), "chooserSetPicker");
    EXPECT_EQ(view->setPicker().accessibleName(), "Station set");
    // Of a, b and c ticked, c is stored, so 2 are counted. Unticking a gives the singular form.
    // Unticking b leaves no station to add, which gives the generic title and disables the button.
    EXPECT_EQ(addTitle(), "Add 2 Stations");
    EXPECT_TRUE(view->addButton().isEnabled());
    view->setSelected("a", false);
    EXPECT_EQ(addTitle(), "Add 1 Station");
    view->setSelected("b", false);
    EXPECT_EQ(addTitle(), "Add Selected Stations");
    EXPECT_FALSE(view->addButton().isEnabled());

    const auto rows = view->listModel().rows();
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_TRUE(rows[2].configuredStation);
    EXPECT_FALSE(view->listModel().flags(view->listModel().index(2)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(SuggestedStationDelegate::toolTip(SuggestedStationDelegate::Part::added, rows[2]),
              "Already added as Mine");
}

TEST_F(StationChooserTest, SwitchingSetsTicksThatSetsPreselectedStations)
{
    make("de", {"d"});
    // The ticks passed in stay as given and are not replaced by the preselection.
    EXPECT_EQ(view->selectedUUIDs(), (std::set<std::string>{"d"})) << "the first appearance resets nothing";
    view->selectSet("fr");
    EXPECT_EQ(view->selectedUUIDs(), (std::set<std::string>{"f1"}));
    EXPECT_EQ(view->setPicker().currentText(), "Français");
    view->selectSet("de");
    // Returning to a set ticks its preselected stations again, not the earlier d.
    EXPECT_EQ(view->selectedUUIDs(), (std::set<std::string>{"a", "b", "c"}));

    view->selectSet("unknown");
    EXPECT_FALSE(view->currentSet());
    EXPECT_TRUE(view->noSuggestions().isVisibleTo(view.get()));
    EXPECT_EQ(view->noSuggestions().title(), "No Suggestions");
    EXPECT_FALSE(view->addButton().isEnabled());
}

TEST_F(StationChooserTest, AddingInsertsOnceForOneAddressInSetOrderAfterTheLargestSortOrder)
{
    addStation("Old", "https://old.example/", 7);
    make("de", {"a", "b", "d"});
    // "d" normalises to the address of "a": the second matches the first and is not counted.
    auto suggestions = fixture();
    // The first view is destroyed before the view for the changed suggestions is built.
    view.reset();
    suggestions.sets[0].stations[3].url = *net::Url::parse("https://www.A.example:443/live/");
    view = std::make_unique<StationChooserView>(
        StationChooserServices{*container_, player, alerts}, suggestions, "de", std::set<std::string>{"a", "b", "d"},
        StationChooserActions{.didAdd = [this](std::size_t count) { added.push_back(count); }});
    view->addSelectedStations();
    // a and b are inserted, while d's address matches a's and is skipped, so didAdd receives 2.
    EXPECT_EQ(added, std::vector<std::size_t>{2});
    const auto stations = stored();
    ASSERT_EQ(stations.size(), 3U);
    EXPECT_EQ(stations[1]->name(), "Station a");
    // New stations follow the largest stored order, 7, in set order: a gets 8 and b gets 9.
    EXPECT_EQ(stations[1]->sortOrder(), 8);
    EXPECT_EQ(stations[2]->name(), "Station b");
    EXPECT_EQ(stations[2]->sortOrder(), 9);
    EXPECT_EQ(stations[1]->directoryStationUUID(), "a");
}

TEST_F(StationChooserTest, NoSongTitlesNoteOnlyWhenTitlesAreKnownToBeMissing)
{
    make();
    QStyleOptionViewItem option;
    option.initFrom(&view->stationList());
    const QRect rect(0, 0, 600, 60);
    const auto rows = view->listModel().rows();
    // Only a known false gets the note; true and absent get none.
    EXPECT_FALSE(SuggestedStationDelegate::layoutOf(rect, rows[0], option).note.isEmpty()) << "false";
    EXPECT_TRUE(SuggestedStationDelegate::layoutOf(rect, rows[1], option).note.isEmpty()) << "true";
    EXPECT_TRUE(SuggestedStationDelegate::layoutOf(rect, rows[2], option).note.isEmpty()) << "absent";
    EXPECT_EQ(SuggestedStationDelegate::toolTip(SuggestedStationDelegate::Part::note, rows[0]),
              "This station publishes no titles; with AudD identification on, Tovalune names the songs itself.");
}

TEST_F(StationChooserTest, ThePreviewToggleAndTheBannerFollowThePlayer)
{
    make();
    const auto rows = view->listModel().rows();
    // Toggling a suggestion that is not previewing asks for a preview of its directory record. The
    // banner stays hidden until the player reports that preview.
    view->togglePreview(rows[0].station);
    ASSERT_EQ(previews.size(), 1U);
    EXPECT_EQ(previews[0], rows[0].station.directoryRecord());
    EXPECT_FALSE(view->previewBanner().isVisibleTo(view.get()));

    player.preview("Station a", "https://a.example/live", PlaybackStatus::playing("Station a"));
    EXPECT_TRUE(view->listModel().rows()[0].isPreviewing);
    EXPECT_TRUE(view->previewBanner().isVisibleTo(view.get()));
    EXPECT_EQ(view->previewBanner().title(), "Previewing Station a");
    // Toggling the previewing suggestion stops it. Toggling another one starts a new preview
    // instead.
    view->togglePreview(rows[0].station);
    EXPECT_EQ(stops, 1);
    view->togglePreview(rows[1].station);
    EXPECT_EQ(previews.size(), 2U) << "another suggestion previews instead";
    player.stop();
    EXPECT_FALSE(view->previewBanner().isVisibleTo(view.get()));
}

TEST_F(StationChooserTest, AFailedSaveShowsTheErrorAndKeepsTheChooser)
{
    make();
    refuseStationWrites();
    view->addSelectedStations();
    // After a failed save didAdd is never called, and exactly one alert shows the error.
    EXPECT_TRUE(added.empty());
    ASSERT_EQ(alerts.count(), 1U);
    EXPECT_EQ(alerts.last().title, "Could Not Save Stations");
    EXPECT_NE(alerts.last().message.find("disk full"), std::string::npos);
    EXPECT_TRUE(view->saveError());
    alerts.choose("OK");
    EXPECT_FALSE(view->saveError());
}

TEST_F(StationChooserTest, SpaceTicksTheCurrentRowAndReturnAddsOnlyWhileEnabled)
{
    make("de", {});
    view->activateWindow();
    view->stationList().setFocus();
    view->stationList().setCurrentIndex(view->listModel().index(3));
    // With nothing ticked the add button is disabled, so Return adds nothing. Space ticks the
    // current row d, after which Return adds one station.
    pressKey(view->stationList(), Qt::Key_Return);
    EXPECT_TRUE(added.empty());
    pressKey(view->stationList(), Qt::Key_Space);
    EXPECT_EQ(view->selectedUUIDs(), (std::set<std::string>{"d"}));
    EXPECT_EQ(addTitle(), "Add 1 Station");
    pressKey(view->stationList(), Qt::Key_Return);
    EXPECT_EQ(added, std::vector<std::size_t>{1});
}

}  // namespace
}  // namespace tovalune::test
