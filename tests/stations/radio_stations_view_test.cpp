/*
 * Exercises the radio stations window from end to end. Each test fills the fixture's store with
 * stations and builds a view through makeView, which records every play, stop, directory-refresh
 * and suggestion action as a string in calls_. The test then drives the view through its sidebar,
 * search field, editor sheet, navigation requests and alerts. Assertions read back the view's page
 * and selection, the sort orders fetched straight from the store, and whether the context still
 * holds unsaved changes. Alerts go through RecordingWindowAlerts, so a test answers one by
 * choosing a button title.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QItemSelectionModel>

#include <string>
#include <vector>

#include "library/played_track.h"
#include "library/radio_browser_station.h"
#include "library/radio_station.h"
#include "stations/radio_stations_view.h"
#include "stations/station_detail_pane.h"
#include "stations/station_editor_sheet.h"
#include "stations/station_list_model.h"
#include "stations/stations_sidebar_model.h"
#include "stations_fixture.h"
#include "support/recording_window_alerts.h"
#include "support/selection_contrast.h"

namespace tovalune::test {
namespace {

using namespace stations;
using Page = RadioStationsView::Page;

// Counts the store's change announcements, one per successful save.
struct SaveCounter {
    // receiver is the connection's context object, so the lambda, which captures this, is
    // disconnected as soon as the counter is destroyed.
    explicit SaveCounter(ModelContainer& container)
    {
        QObject::connect(&container, &ModelContainer::storeChanged, &receiver, [this] { ++saves; });
    }
    int count() const { return saves; }
    QObject receiver;
    int saves = 0;
};

class RadioStationsViewTest : public WidgetTest {
protected:
    // Pass show = false to post a navigation request before the view's first show. The action
    // lambdas record strings such as "play B", which tests compare against calls_. cloudSyncState
    // reads syncState_ on each call, so a later change to that field is seen by an existing view.
    // openURL is a no-op.
    std::unique_ptr<RadioStationsView> makeView(bool show = true)
    {
        RadioStationsActions actions;
        actions.play = [this](const auto& s) { calls_.push_back("play " + s->name()); };
        actions.stop = [this] { calls_.push_back("stop"); };
        actions.refreshDirectory = [this] { calls_.push_back("refreshDirectory"); };
        actions.showSuggestedStations = [this] { calls_.push_back("showSuggestedStations"); };
        auto view = std::make_unique<RadioStationsView>(
            RadioStationsServices{.container = *container_,
                                  .player = player_,
                                  .navigation = navigation_,
                                  .alerts = alerts_,
                                  .cloudSyncState = [this] { return syncState_; },
                                  .openURL = [](const std::string&) {},
                                  .directoryWebsite = *net::Url::parse("https://directory.example/")},
            actions);
        if (show)
            view->show();
        return view;
    }

    // Reads the orders from the store, sorted ascending, rather than from the view's list. The
    // result therefore shows what was really saved, including any renumbering.
    std::vector<std::int64_t> orders()
    {
        std::vector<std::int64_t> result;
        FetchDescriptor<RadioStation> descriptor;
        descriptor.sortBy = {RadioStation::Property::sortOrder.ascending()};
        for (const auto& station : context().fetch(descriptor).value())
            result.push_back(station->sortOrder());
        return result;
    }

    std::vector<std::string> names(const std::vector<std::shared_ptr<RadioStation>>& stations)
    {
        std::vector<std::string> result;
        for (const auto& station : stations)
            result.push_back(station->name());
        return result;
    }

    // Inserts count played tracks titled "Song 0" to "Song count-1", each linked to station and
    // carrying its name, then saves them all at once. The ASSERT only ends this helper, not the
    // calling test.
    void addHistory(const std::shared_ptr<RadioStation>& station, int count)
    {
        for (int i = 0; i < count; ++i)
            context().insert(PlayedTrack::make(PlayedTrack::Fields{
                .displayTitle = "Song " + std::to_string(i), .station = station, .stationName = station->name()}));
        ASSERT_TRUE(context().save().ok());
    }

    // The display name is "Directory " plus the uuid, and the resolved address equals the stream
    // address.
    RadioBrowserStation record(const std::string& uuid, const std::string& url)
    {
        RadioBrowserStation record;
        record.stationUUID = uuid;
        record.name = "Directory " + uuid;
        record.streamURL = *net::Url::parse(url);
        record.resolvedURL = record.streamURL;
        return record;
    }

    FakePlayerState player_;
    StationsNavigation navigation_;
    RecordingWindowAlerts alerts_;
    // unavailable is the state whose deletion texts carry no "on all your devices" clause.
    CloudSyncState syncState_ = CloudSyncState::unavailable;
    std::vector<std::string> calls_;
};

// ---- Sidebar ----

// On the selection a station's symbol and the hidden marker take the selected-text
// colour, light and dark; the warning triangle keeps its orange.
TEST_F(RadioStationsViewTest, SelectedSidebarSymbolsAreDrawnInTheSelectedTextColour)
{
    // A disabled station gets the hidden marker, and the ftp address of the next station gets the
    // warning triangle.
    auto hidden = addStation("Jazz & Blues", "https://a.example/jazz", 0);
    hidden->setIsEnabled(false);
    auto broken = addStation("Talk", "ftp://a.example/talk", 1);
    ASSERT_TRUE(context().save().ok());
    auto view = makeView();
    QTreeView& sidebar = view->sidebar();
    // Maps a station to its sidebar index through the sidebar model's row for that station's
    // selection.
    const auto rowOf = [&](const std::shared_ptr<RadioStation>& station) {
        return sidebar.model()->index(*view->sidebarModel().row(StationsSelection::station(station->persistentModelID())), 0);
    };
    // The symbol area spans the icon width plus 8 pixels from the row's left edge, over the full
    // row height.
    const auto symbolArea = [&](const QModelIndex& index) {
        const QRect row = sidebar.visualRect(index);
        return QRect(row.left(), row.top(), sidebar.iconSize().width() + 8, row.height());
    };
    // Each pass repaints with the light or the dark selection palette and grabs the viewport
    // again, so both colour schemes are checked.
    for (const bool dark : {false, true}) {
        sidebar.setPalette(selectionPalette(dark));
        view->setSelection(StationsSelection::station(hidden->persistentModelID()));
        const QModelIndex index = rowOf(hidden);
        const QRect row = sidebar.visualRect(index);
        QImage image = sidebar.viewport()->grab().toImage();
        // A lightest level of at least 235 means the symbol was drawn in the selected-text colour
        // and not in its normal colour.
        EXPECT_GE(lightestLevel(image, symbolArea(index)), 235) << "station symbol, dark " << dark;
        // The hidden marker is looked for in the rightmost 31 pixels of the row.
        const QRect marker(row.right() - 30, row.top(), 31, row.height());
        EXPECT_GE(lightestLevel(image, marker), 235) << "hidden marker, dark " << dark;

        view->setSelection(StationsSelection::station(broken->persistentModelID()));
        image = sidebar.viewport()->grab().toImage();
        const QRect warning = symbolArea(rowOf(broken));
        bool orange = false;
        // One matching pixel is enough: red above 200, green between 90 and 190, and blue below
        // 90. For example (255, 149, 0) passes, while the selected-text colour does not.
        for (int y = warning.top(); y <= warning.bottom(); ++y) {
            for (int x = warning.left(); x <= warning.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                orange = orange || (pixel.red() > 200 && pixel.green() > 90 && pixel.green() < 190 && pixel.blue() < 90);
            }
        }
        EXPECT_TRUE(orange) << "the warning keeps its colour, dark " << dark;
    }
}

// ---- Navigation ----

TEST_F(RadioStationsViewTest, ARequestBeforeTheFirstShowRunsWhenShown)
{
    navigation_.post(StationsNavigation::Destination::discover);
    auto view = makeView(false);
    // Before the first show the request is still queued, so the view keeps its default
    // all-stations selection.
    EXPECT_EQ(view->selection(), StationsSelection::all());
    view->show();
    EXPECT_EQ(view->selection(), StationsSelection::discover());
    EXPECT_EQ(view->page(), Page::browser);
    // An empty request() means the view consumed the request once it carried it out.
    EXPECT_FALSE(navigation_.request());
}

TEST_F(RadioStationsViewTest, TwoQuickRequestsAreBothCarriedOutInOrder)
{
    auto view = makeView();
    // The second request arrives while the first is being handled.
    bool posted = false;
    // The handler posts manualAdd only once, when the current index moves to Discover, which is
    // while the discover request is still being carried out.
    QObject::connect(view->sidebar().selectionModel(), &QItemSelectionModel::currentChanged, view.get(), [&] {
        if (!posted && view->selection() == StationsSelection::discover()) {
            posted = true;
            navigation_.post(StationsNavigation::Destination::manualAdd);
        }
    });
    navigation_.post(StationsNavigation::Destination::discover);
    EXPECT_TRUE(posted);
    // Ending on all stations with the add sheet open shows that the second request ran after the
    // first. If it had been dropped, the selection would have stayed on Discover.
    EXPECT_EQ(view->selection(), StationsSelection::all());
    ASSERT_NE(view->editorSheet(), nullptr) << "the add sheet of the second request";
    EXPECT_FALSE(navigation_.request());
}

TEST_F(RadioStationsViewTest, ManualAddFromAStationsDetailOpensTheSheetOnAllStations)
{
    auto station = addStation("Jazz", "https://a.example/jazz");
    auto view = makeView();
    view->setSelection(StationsSelection::station(station->persistentModelID()));
    EXPECT_EQ(view->page(), Page::station);
    navigation_.post(StationsNavigation::Destination::manualAdd);
    // Manual add leaves the station's detail for all stations before opening the sheet, and
    // cancelling keeps the station list page.
    EXPECT_EQ(view->selection(), StationsSelection::all());
    ASSERT_NE(view->editorSheet(), nullptr);
    EXPECT_EQ(view->editorSheet()->windowTitle(), "Add Station");
    view->editorSheet()->cancelButton().click();
    EXPECT_EQ(view->selection(), StationsSelection::all());
    EXPECT_EQ(view->page(), Page::stationList);
}

// ---- Search ----

TEST_F(RadioStationsViewTest, SearchMatchesNameAddressAndTrackInfoIgnoringCase)
{
    addStation("Jazz", "http://a.example/jazz", 0);
    addStation("Talk", "ftp://a.example/talk", 1);
    auto view = makeView();
    // Whitespace-only text does not count as a search: both stations stay listed and reordering
    // stays allowed.
    view->searchField().setText("   ");
    EXPECT_FALSE(view->isSearching());
    EXPECT_EQ(view->listModel().rowCount(), 2);
    EXPECT_TRUE(view->listModel().context().canReorder);

    // "HTTP" matches only the http address, ignoring case. The other station's ftp address does
    // not contain it.
    view->searchField().setText("HTTP");
    EXPECT_EQ(names(view->filteredStations()), std::vector<std::string>{"Jazz"});
    EXPECT_FALSE(view->listModel().context().canReorder);
    // Surrounding spaces are trimmed, so " talk " matches the name "Talk".
    view->searchField().setText(" talk ");
    EXPECT_EQ(names(view->filteredStations()), std::vector<std::string>{"Talk"});
    view->searchField().setText("track info");
    EXPECT_EQ(view->filteredStations().size(), 2u) << "the track-info line matches";

    // Leaving for Discover and coming back keeps the search text.
    view->setSelection(StationsSelection::discover());
    view->setSelection(StationsSelection::all());
    EXPECT_EQ(view->searchField().text(), "track info");
}

TEST_F(RadioStationsViewTest, NoHitsShowTheEmptySearchWhileTheSidebarStillReorders)
{
    auto a = addStation("A", "https://a.example/a", 0);
    addStation("B", "https://a.example/b", 1);
    auto view = makeView();
    view->searchField().setText("zzz");
    EXPECT_EQ(view->page(), Page::noSearchResults);
    // Even with no hits, the sidebar still lists both stations after its fixed rows, and moving
    // row 0 to destination 2 places A after B.
    EXPECT_EQ(view->sidebarModel().rowCount(), StationsSidebarModel::kFirstStationRow + 2);
    view->moveStations({0}, 2);
    EXPECT_EQ(names(view->stations()), (std::vector<std::string>{"B", "A"}));
}

TEST_F(RadioStationsViewTest, AnEmptyLibraryOffersToAddAStation)
{
    auto view = makeView();
    EXPECT_EQ(view->page(), Page::noStations);
    // A row count equal to kStationsHeaderRow means no station rows are listed.
    EXPECT_EQ(view->sidebarModel().rowCount(), StationsSidebarModel::kStationsHeaderRow);
}

// ---- Adding, editing and order ----

TEST_F(RadioStationsViewTest, OrdersAfterAddMoveAndDelete)
{
    // The orders 0, 1 and 5 leave a gap. The new station takes the largest order plus one, which
    // is 6, not the count of stations.
    addStation("A", "https://a.example/a", 0);
    addStation("B", "https://a.example/b", 1);
    auto c = addStation("C", "https://a.example/c", 5);
    auto view = makeView();
    view->showAddSheet();
    ASSERT_NE(view->editorSheet(), nullptr);
    view->editorSheet()->nameField().setText("D");
    view->editorSheet()->streamURLField().setText("https://a.example/d ");
    view->editorSheet()->saveButton().click();
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{0, 1, 5, 6}));
    const auto d = view->stations().back();
    // The trailing space typed into the address field is trimmed before saving.
    EXPECT_EQ(d->streamURLString(), "https://a.example/d");
    EXPECT_EQ(d->metadataSourceRawValue(), "unknown");
    EXPECT_TRUE(d->isEnabled());
    EXPECT_EQ(view->selection(), StationsSelection::station(d->persistentModelID()));
    EXPECT_EQ(calls_, std::vector<std::string>{"refreshDirectory"});
    EXPECT_FALSE(context().hasChanges());

    // Moving D up by one puts it before C. The store then holds 0, 1, 2, 3, because a move
    // renumbers every station and closes the gap at 5.
    view->moveStation(d, -1);
    EXPECT_EQ(names(view->stations()), (std::vector<std::string>{"A", "B", "D", "C"}));
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{0, 1, 2, 3}));

    view->deleteStation(c, {});
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(RadioStationsViewTest, EqualOrdersBecomeDistinctAndDraggedRowsKeepTheirOrder)
{
    // All four share order 0, so the starting sequence is read from the view instead of being
    // assumed.
    for (const char* name : {"A", "B", "C", "D"})
        addStation(name, "https://a.example/x", 0);
    auto view = makeView();
    const auto before = names(view->stations());
    view->moveStations({2, 0}, 4);
    // Rows 2 and 0 move to the end in their list order (0 then 2), not in the order they were
    // passed.
    const std::vector<std::string> expected{before[1], before[3], before[0], before[2]};
    EXPECT_EQ(names(view->stations()), expected);
    EXPECT_EQ(orders(), (std::vector<std::int64_t>{0, 1, 2, 3}));
}

TEST_F(RadioStationsViewTest, ImpossibleMovesChangeAndSaveNothing)
{
    auto a = addStation("A", "https://a.example/a", 0);
    auto b = addStation("B", "https://a.example/b", 1);
    auto view = makeView();
    SaveCounter saves(*container_);
    // Up from the top, down from the bottom and a move by 0 change nothing, and none of them
    // saves.
    view->moveStation(a, -1);
    view->moveStation(b, +1);
    view->moveStation(a, 0);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(names(view->stations()), (std::vector<std::string>{"A", "B"}));
    // The only possible move swaps the two stations and produces exactly one store change.
    view->moveStation(a, +1);
    EXPECT_EQ(names(view->stations()), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(saves.count(), 1);
}

TEST_F(RadioStationsViewTest, AnEditWithoutChangesStillClearsTheRefreshDateAndSaves)
{
    auto station = addStation("Jazz", "https://a.example/jazz");
    station->setDirectoryRefreshedAt(StoreDate{std::chrono::seconds{1'700'000'000}});
    ASSERT_TRUE(context().save().ok());
    auto view = makeView();
    view->showEditSheet(station);
    ASSERT_NE(view->editorSheet(), nullptr);
    EXPECT_EQ(view->editorSheet()->nameField().text(), "Jazz");
    view->editorSheet()->saveButton().click();
    // Saving the unchanged sheet still clears the directory refresh date, saves, and asks for a
    // directory refresh once.
    EXPECT_EQ(station->directoryRefreshedAt(), std::nullopt);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(calls_, std::vector<std::string>{"refreshDirectory"});
}

TEST_F(RadioStationsViewTest, DirectoryAdds)
{
    auto stored = addStation("Stored", "https://a.example/stored");
    auto view = makeView();
    view->setSelection(StationsSelection::discover());
    SaveCounter saves(*container_);

    // The address differs from the stored one only in host case and a trailing slash, so it counts
    // as the stored station. The view selects that station and saves nothing.
    view->addDirectoryStation(record("x", "https://A.example/stored/"));
    EXPECT_EQ(view->selection(), StationsSelection::station(stored->persistentModelID()));
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(view->stations().size(), 1u);

    view->setSelection(StationsSelection::discover());
    // A new address inserts with one save and stays on Discover, and it never calls
    // refreshDirectory.
    view->addDirectoryStation(record("y", "https://a.example/new"));
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(view->stations().size(), 2u);
    EXPECT_EQ(view->selection(), StationsSelection::discover());
    EXPECT_TRUE(calls_.empty()) << "no directory refresh after a directory add";
}

TEST_F(RadioStationsViewTest, AFailedSaveShowsItsErrorAndTheChangeStillShows)
{
    auto view = makeView();
    // From here the fixture makes station saves fail with an error whose text contains "disk
    // full".
    refuseStationWrites();
    view->addStation("Jazz", "https://a.example/jazz");
    // The failed insert stays visible as a pending change in the context.
    EXPECT_EQ(view->stations().size(), 1u) << "the pending insert shows";
    ASSERT_TRUE(view->saveError());
    EXPECT_NE(view->saveError()->find("disk full"), std::string::npos);
    ASSERT_TRUE(alerts_.isLastOpen());
    EXPECT_EQ(alerts_.last().title, "Could Not Save Stations");
    EXPECT_EQ(alerts_.last().message, *view->saveError());
    // Choosing OK on the alert clears the stored save error.
    alerts_.choose("OK");
    EXPECT_FALSE(view->saveError());
}

TEST_F(RadioStationsViewTest, AStationDeletedElsewhereShowsStationNotFound)
{
    auto station = addStation("Jazz", "https://a.example/jazz");
    auto view = makeView();
    view->setSelection(StationsSelection::station(station->persistentModelID()));
    // A second context deletes the station and saves, so the view's own context learns of it only
    // on refresh().
    auto other = container_->makeContext().value();
    other->deleteModel(other->model(station->persistentModelID()));
    ASSERT_TRUE(other->save().ok());
    view->refresh();
    EXPECT_EQ(view->page(), Page::stationNotFound);
    EXPECT_EQ(view->sidebarModel().rowCount(), StationsSidebarModel::kStationsHeaderRow);
}

TEST_F(RadioStationsViewTest, PlayOrStopFollowsTheCurrentStation)
{
    auto a = addStation("A", "https://a.example/a", 0);
    auto b = addStation("B", "https://a.example/b", 1);
    auto view = makeView();
    // A connecting status counts as the current station: toggling A stops it, and toggling B plays
    // B.
    player_.set(*a, PlaybackStatus::connecting("A"));
    view->togglePlayback(a);
    view->togglePlayback(b);
    EXPECT_EQ(calls_, (std::vector<std::string>{"stop", "play B"}));
    view->setSelection(StationsSelection::station(a->persistentModelID()));
    // The detail pane of the station in the player ends with a Playback row.
    EXPECT_EQ(view->detailPane().rowLabels().back(), "Playback");
}

// ---- Deletion ----

TEST(StationDeletionTexts, MessagesAndButtons)
{
    using Ops = StationListOperations;
    // Only syncing and checking add "on all your devices"; unavailable and off do not. With
    // history, one entry reads in the singular and 12 in the plural.
    EXPECT_EQ(Ops::deletionMessage(0, CloudSyncState::unavailable), "The station will be removed from your menu.");
    EXPECT_EQ(Ops::deletionMessage(0, CloudSyncState::syncing),
              "The station will be removed from your menu on all your devices.");
    EXPECT_EQ(Ops::deletionMessage(1, CloudSyncState::off),
              "This station has one playback history entry. Choose whether to keep it or delete it with the station.");
    EXPECT_EQ(Ops::deletionMessage(12, CloudSyncState::checking),
              "This station has 12 playback history entries. Choose whether to keep them or delete them with the "
              "station on all your devices.");
    const auto titles = [](const platform::WindowAlert& alert) {
        std::vector<std::string> result;
        for (const auto& button : alert.buttons)
            result.push_back(button.title);
        return result;
    };
    // Without history the alert offers two buttons. With history it offers three: the first
    // destructive, the last cancel.
    EXPECT_EQ(titles(Ops::deletionAlert("Jazz", 0, CloudSyncState::unavailable)),
              (std::vector<std::string>{"Delete Station", "Cancel"}));
    const auto alert = Ops::deletionAlert("Jazz", 3, CloudSyncState::unavailable);
    EXPECT_EQ(alert.title, "Delete Jazz?");
    EXPECT_EQ(titles(alert),
              (std::vector<std::string>{"Delete Station, Keep History", "Delete Station and History", "Cancel"}));
    EXPECT_EQ(alert.buttons[0].role, platform::WindowAlertButton::Role::destructive);
    EXPECT_EQ(alert.buttons[2].role, platform::WindowAlertButton::Role::cancel);
}

TEST_F(RadioStationsViewTest, DeleteKeepingOrDeletingTheHistory)
{
    auto a = addStation("A", "https://a.example/a", 0);
    auto b = addStation("B", "https://a.example/b", 1);
    addHistory(a, 2);
    addHistory(b, 1);
    auto view = makeView();

    view->requestDelete(a);
    EXPECT_EQ(alerts_.last().message.substr(0, 20), "This station has 2 p");
    addHistory(a, 1);
    // The open alert recounts after the store change, from 2 entries to 3.
    EXPECT_EQ(alerts_.last().message.substr(0, 20), "This station has 3 p") << "follows store changes while open";
    alerts_.choose("Delete Station and History");
    // A's three entries are deleted with the station, so only B's one entry remains.
    EXPECT_EQ(context().fetchCount(FetchDescriptor<PlayedTrack>{}).value(), 1);

    view->requestDelete(b);
    alerts_.choose("Delete Station, Keep History");
    const auto entries = context().fetch(FetchDescriptor<PlayedTrack>{}).value();
    ASSERT_EQ(entries.size(), 1u);
    // Keeping history unlinks the entry from the station but keeps the name "B".
    EXPECT_EQ(entries[0]->station(), nullptr);
    EXPECT_EQ(entries[0]->stationName(), "B");
    EXPECT_TRUE(view->stations().empty());
    EXPECT_FALSE(view->stationPendingDeletion());
}

TEST_F(RadioStationsViewTest, DeletingThePlayingSelectedStationStopsItAndShowsAllStations)
{
    auto a = addStation("A", "https://a.example/a", 0);
    auto b = addStation("B", "https://a.example/b", 1);
    auto view = makeView();
    player_.set(*a, PlaybackStatus::playing("A"));
    view->setSelection(StationsSelection::station(a->persistentModelID()));
    view->requestDelete(a);
    EXPECT_EQ(alerts_.last().message, "The station will be removed from your menu.");
    alerts_.choose("Delete Station");
    // Deleting the playing station stops playback, and deleting the selected one moves the
    // selection to all stations.
    EXPECT_EQ(calls_, std::vector<std::string>{"stop"});
    EXPECT_EQ(view->selection(), StationsSelection::all());

    view->setSelection(StationsSelection::discover());
    view->requestDelete(b);
    // Cancel deletes nothing and leaves the Discover selection alone.
    alerts_.choose("Cancel");
    EXPECT_EQ(view->stations().size(), 1u);
    EXPECT_EQ(view->selection(), StationsSelection::discover());
}

// ---- Keyboard ----

TEST_F(RadioStationsViewTest, KeyboardFindOpenAndDelete)
{
    auto a = addStation("A", "https://a.example/a", 0);
    auto view = makeView();
    view->setSelection(StationsSelection::discover());
    QApplication::setActiveWindow(view.get());
    // Control+F from Discover switches the selection to all stations.
    pressKey(*view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(view->selection(), StationsSelection::all());

    view->stationList().setCurrentIndex(view->listModel().index(0));
    // Delete on the current row opens the deletion alert, and Return opens that station's detail.
    pressKey(view->stationList(), Qt::Key_Delete);
    ASSERT_TRUE(alerts_.isLastOpen());
    alerts_.choose("Cancel");
    pressKey(view->stationList(), Qt::Key_Return);
    EXPECT_EQ(view->selection(), StationsSelection::station(a->persistentModelID()));
}

}  // namespace
}  // namespace tovalune::test
