/*
 * Exercises the playback history window: the sidebar of fixed rows and stations, the titles and
 * toolbar buttons that follow the selection, paging through older plays, empty states, deletion
 * behind a confirmation, the favourites query, the station menu, failed writes, late summaries,
 * navigation focus requests and the favourites playlist button. Each test fills the store with the
 * fixture's insert and save and builds a view with makeView. Most tests then call showAndLoad,
 * because station rows and the store-wide empty state only appear once a summary has been applied.
 * ControlledPlaylistAction lets a test decide when a playlist run finishes.
 */
#include "history/playback_history_view.h"

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

#include "history/favorites_playlist_action.h"
#include "history/history_deletion.h"
#include "history/history_empty_state.h"
#include "history/history_list_fixture.h"
#include "history/linux_favorites_action.h"
#include "library/library_fixture.h"
#include "support/history_write_refusal.h"
#include "support/selection_contrast.h"
#include "support/shown_tool_tip.h"
#include "support/wait_until.h"

namespace tovalune {
namespace {

using test::date;

// Records how many favourites each run received and keeps the completion uncalled in pending, so a
// test chooses when the action ends; a second run replaces the earlier completion.
class ControlledPlaylistAction final : public FavoritesPlaylistAction {
 public:
  void run(const PlayedTracks& favorites, Done done) override {
    // Only the count is kept, so a test checks how many songs one click passed, for example {1}
    // when only Mar is favourited.
    runs.push_back(favorites.size());
    // While done stays uncalled the view treats the action as running, which is when the play
    // button is expected to be hidden.
    pending = std::move(done);
  }
  std::vector<std::size_t> runs;
  Done pending;
};

class HistoryViewTest : public test::HistoryLibraryTest {
 protected:
  // Radio X gets Mar (heard 3 January, favourited 4 January) and Lua (2 January), and Radio Y gets
  // Old (1 January). Radio X's latest play is therefore newer than Radio Y's, which puts it first
  // in the sidebar, and Mar is the only favourite. Two different device names appear.
  void insertStations() {
    insert({.displayTitle = "Old", .stationName = "Radio Y", .firstHeardAt = date(2025, 1, 1), .deviceName = "Desk"});
    insert({.displayTitle = "Mar", .stationName = "Radio X", .firstHeardAt = date(2025, 1, 3), .isrc = "A",
            .deviceName = "Laptop", .favoritedAt = date(2025, 1, 4)});
    insert({.displayTitle = "Lua", .stationName = "Radio X", .firstHeardAt = date(2025, 1, 2)});
    save();
  }

  // With no action given, the view uses systemAction's action. The URL opener reports success at
  // once, and the last callback always returns 1 June 2025, so results do not depend on the real
  // clock.
  std::unique_ptr<PlaybackHistoryView> makeView(FavoritesPlaylistAction* action = nullptr) {
    auto view = std::make_unique<PlaybackHistoryView>(PlaybackHistoryView::Services{
        container, navigation, mainThread, tiles, alerts, action ? *action : systemAction.action,
        [](const net::Url&, platform::UrlOpener::Completion done) { if (done) done(true); }, [] { return std::string(); }, [] { return date(2025, 6, 1); }});
    return view;
  }

  // Shows the view and pumps Qt events until summaryApplied has fired at least once; it fails the
  // expectation rather than hanging if the wait gives up.
  void showAndLoad(PlaybackHistoryView& view) {
    int applied = 0;
    // The connection is made before show so that a summary applied during show is still counted.
    const auto connection = QObject::connect(&view, &PlaybackHistoryView::summaryApplied, [&] { ++applied; });
    view.show();
    EXPECT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return applied > 0; }));
    // The lambda captures the stack counter by reference, so it is disconnected before returning;
    // a later summary would otherwise write to a dead variable.
    QObject::disconnect(connection);
  }

  // Returns every row's text in order, headings included, so tests compare the whole sidebar.
  static std::vector<std::string> sidebarTexts(QListWidget& sidebar) {
    std::vector<std::string> texts;
    for (int i = 0; i < sidebar.count(); ++i) texts.push_back(sidebar.item(i)->text().toStdString());
    return texts;
  }

  test::LinuxFavoritesAction systemAction{mainThread};
};

TEST_F(HistoryViewTest, SidebarTitlesToolbarAndPageLimit) {
  insertStations();
  ControlledPlaylistAction playlist;
  auto view = makeView(&playlist);
  // Before any summary only the three fixed rows exist; stations are added when the summary
  // arrives.
  EXPECT_EQ(sidebarTexts(view->sidebar()), (std::vector<std::string>{"All Stations", "Favorite Songs", "Stations"}));
  showAndLoad(*view);
  // The station played most recently first.
  EXPECT_EQ(sidebarTexts(view->sidebar()),
            (std::vector<std::string>{"All Stations", "Favorite Songs", "Stations", "Radio X", "Radio Y"}));
  // Row 2 is the "Stations" heading, which cannot be selected.
  EXPECT_FALSE(view->sidebar().item(2)->flags().testFlag(Qt::ItemIsSelectable));
  EXPECT_EQ(view->windowTitle(), "Playback History");
  // With every station shown, the list shows the device column, and neither the play nor the
  // delete button is shown.
  EXPECT_TRUE(view->list().state().showsDevice);
  EXPECT_FALSE(view->showsPlayButton());
  EXPECT_FALSE(view->showsDeleteButton());

  // Row 3 is the first station row, Radio X, because it was played most recently.
  view->sidebar().setCurrentRow(3);
  EXPECT_EQ(view->selection(), StationSelection::station("Radio X"));
  EXPECT_EQ(view->windowTitle(), "Radio X");
  EXPECT_TRUE(view->showsDeleteButton());
  EXPECT_EQ(test::shownToolTip(view->deleteButton()->toolTip()), "Delete playback history for Radio X");
  // With a single station selected, the station column is hidden because every row would repeat
  // it.
  EXPECT_FALSE(view->list().state().showsStation);

  // The play button shows for favourites here because the view was given ControlledPlaylistAction.
  view->sidebar().setCurrentRow(1);
  EXPECT_EQ(view->windowTitle(), "Favorite Songs");
  EXPECT_TRUE(view->showsPlayButton());
  EXPECT_EQ(view->playButton()->toolTip(),
            "Add your favorite songs to the \u201CTovalune Favorites\u201D playlist in Apple Music and open it");

}

// The sidebar's symbols take the selection's text colour on the selected row, light and
// dark, and the sidebar grey elsewhere: never the label colour, which sinks into the selection.
TEST_F(HistoryViewTest, SidebarSymbolsAreInTheSelectedTextColourOnTheSelectionAndGreyElsewhere) {
  insertStations();
  auto view = makeView();
  showAndLoad(*view);
  QListWidget& sidebar = view->sidebar();
  // The leading part of a row, where its symbol is drawn.
  const auto symbolArea = [&](int row) {
    const QRect item = sidebar.visualItemRect(sidebar.item(row));
    // The first 22 pixels of the row, across its full height.
    return QRect(item.left(), item.top(), 22, item.height());
  };
  // The smallest of the pixels' largest colour channel: how dark the darkest stroke is.
  const auto darkestLevel = [](const QImage& image, const QRect& area) {
    // Starts at the brightest value, so any drawn pixel can only lower it.
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // Each pixel is judged by its strongest channel, so a saturated colour does not count as
        // dark.
        darkest = std::min(darkest, std::max({pixel.red(), pixel.green(), pixel.blue()}));
      }
    }
    return darkest;
  };
  // Each check runs with a light palette and then a dark one.
  for (const bool dark : {false, true}) {
    sidebar.setPalette(test::selectionPalette(dark));
    // Rows 0 and 1 are the fixed rows and row 3 is Radio X; row 2 is skipped because the heading
    // cannot be selected.
    for (const int row : {0, 1, 3}) {
      sidebar.setCurrentRow(row);
      const QImage image = sidebar.viewport()->grab().toImage();
      // On the selected row the symbol must reach a lightest level of at least 235, that is,
      // near-white on the selection.
      EXPECT_GE(test::lightestLevel(image, symbolArea(row)), 235) << "row " << row << ", dark " << dark;
      // The grey check only runs in light mode.
      if (!dark) {
        // Compares against an unselected row: Radio Y (row 4) when row 0 is selected, otherwise
        // row 0.
        const int other = row == 0 ? 4 : 0;
        // The darkest stroke must stay at 0x70 (112) or above: grey, never near-black.
        EXPECT_GE(darkestLevel(image, symbolArea(other)), 0x70) << "row " << other << " beside " << row;
      }
    }
  }
}

TEST_F(HistoryViewTest, DeleteToolTipShowsTheStationNameAsWritten) {
  // The station name contains markup and an ampersand, which must be shown literally rather than
  // read as rich text.
  insert({.displayTitle = "Song", .stationName = "<b>Rock</b> & Roll", .firstHeardAt = date(2025, 1, 1)});
  save();
  auto view = makeView();
  showAndLoad(*view);
  // Row 3 is the only station row.
  view->sidebar().setCurrentRow(3);
  EXPECT_EQ(test::shownToolTip(view->deleteButton()->toolTip()), "Delete playback history for <b>Rock</b> & Roll");
}

TEST_F(HistoryViewTest, PageLimitReturnsAfterSelectionOrSearch) {
  // 301 entries one minute apart, one more than the 300-entry page that pageLimit is expected to
  // start with.
  for (int i = 0; i < 301; ++i) insert({.displayTitle = "Song", .firstHeardAt = date(2025, 1, 1) + std::chrono::minutes(i)});
  save();
  auto view = makeView();
  showAndLoad(*view);
  // Showing older plays adds one page, 300 to 600, so all 301 entries become visible.
  view->findChild<QPushButton*>("showOlderPlays")->click();
  EXPECT_EQ(view->pageLimit(), 600U);
  EXPECT_EQ(view->list().visibleTracks().size(), 301U);
  // Typing a search resets the limit to one page.
  view->searchField().setText("song");
  EXPECT_EQ(view->pageLimit(), 300U);
  // The limit is raised again, then changing the selection must also reset it to 300.
  view->findChild<QPushButton*>("showOlderPlays")->click();
  view->setSelection(StationSelection::favorites());
  EXPECT_EQ(view->pageLimit(), 300U);
}

TEST_F(HistoryViewTest, EmptyStatePrecedence) {
  // No entries are inserted, so the store stays empty.
  auto empty = makeView();
  // Selecting favourites before any summary has arrived shows the list's own empty title.
  empty->setSelection(StationSelection::favorites());
  // Before the summary: the (empty) list.
  EXPECT_TRUE(empty->showsEmptyState());
  EXPECT_EQ(empty->emptyState().title(), "No Favorite Songs");
  showAndLoad(*empty);
  // Once the summary shows that the store holds nothing at all, "No Playback History" takes
  // precedence over the favourites title.
  EXPECT_TRUE(empty->showsEmptyState());
  EXPECT_EQ(empty->emptyState().title(), "No Playback History");

  // A new play while "No Playback History" shows appears without reopening.
  empty->setSelection(StationSelection::all());
  insert({.displayTitle = "First", .stationName = "Radio X"});
  save();
  // The new save must reach the view through the event loop, with no reload called by the test.
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return !empty->showsEmptyState(); }));
}

TEST(HistoryDeletionMessage, Table) {
  // The text says "one" for a single entry and drops the kept-favourites sentence when none are
  // kept; even 0 entries use the plural.
  EXPECT_EQ(historyDeletionMessage(1, 0, ""), "This permanently deletes one history entry.");
  EXPECT_EQ(historyDeletionMessage(0, 2, ""), "This permanently deletes 0 history entries. 2 favorited songs are kept.");
  // The scope text is inserted straight after "entries", before the full stop.
  EXPECT_EQ(historyDeletionMessage(12, 3, " on all your devices"),
            "This permanently deletes 12 history entries on all your devices. 3 favorited songs are kept.");
  // A single kept favourite reads "One favorited song is kept".
  EXPECT_EQ(historyDeletionMessage(5, 1, " on all your devices"),
            "This permanently deletes 5 history entries on all your devices. One favorited song is kept.");
  EXPECT_EQ(historyDeletionTitle("Radio X"), "Delete Playback History for Radio X?");
}

TEST_F(HistoryViewTest, DeletingTheSelectedStationReturnsToAllAndKeepsFavourites) {
  insertStations();
  auto view = makeView();
  showAndLoad(*view);
  // Radio X holds Lua and the favourite Mar, so only Lua is counted for deletion and Mar is
  // reported as kept.
  view->setSelection(StationSelection::station("Radio X"));
  view->deleteButton()->click();
  QMessageBox* box = view->confirmation();
  ASSERT_NE(box, nullptr);
  // The modality is per window, so only this window is blocked.
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->informativeText(), "This permanently deletes one history entry. One favorited song is kept.");
  // Cancel is the default so that Return does not delete.
  EXPECT_EQ(box->defaultButton()->text(), "Cancel");
  // The order of the buttons can differ by style, so the delete button is picked by its text.
  box->buttons().front()->text() == "Delete Playback History" ? box->buttons().front()->click()
                                                              : box->buttons().back()->click();
  // The selected station no longer exists, so the selection falls back to all stations.
  EXPECT_EQ(view->selection(), StationSelection::all());
  auto remaining = container->mainContext().fetchCount<PlayedTrack>();
  // Three entries minus Lua leaves two: Old and the kept Mar.
  EXPECT_EQ(*remaining, 2);

  // Another station's deletion from its menu keeps the selection; Escape deletes nothing.
  view->setSelection(StationSelection::favorites());
  // Radio Y is not selected; the deletion is asked for as if from its menu.
  view->requestDeletion("Radio Y");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Escape closes the box without deleting, so the count stays at 2.
  QApplication::sendEvent(view->confirmation(), &escape);
  EXPECT_EQ(*container->mainContext().fetchCount<PlayedTrack>(), 2);
  view->requestDeletion("Radio Y");
  for (auto* button : view->confirmation()->buttons()) {
    if (button->text() == "Delete Playback History") button->click();
  }
  // Old, Radio Y's only entry, is gone and only Mar remains.
  EXPECT_EQ(*container->mainContext().fetchCount<PlayedTrack>(), 1);
  EXPECT_EQ(view->selection(), StationSelection::favorites());
}

// The favourites selection shows the window's own favourites query: a song marked
// elsewhere appears, and the search narrows them.
TEST_F(HistoryViewTest, FavouritesSelectionFollowsTheStoreAndTheSearch) {
  insertStations();
  auto view = makeView();
  showAndLoad(*view);
  view->setSelection(StationSelection::favorites());
  // Only Mar is favourited at first.
  ASSERT_EQ(view->list().visibleTracks().size(), 1U);

  // A second context writes to the store separately from the view's main context.
  auto other = container->makeContext();
  ASSERT_TRUE(other.ok());
  auto old = (*other)->fetch(FetchDescriptor<PlayedTrack>{.predicate = PlayedTrack::Property::displayTitle == "Old"});
  ASSERT_TRUE(old.ok());
  ASSERT_EQ(old->size(), 1U);
  // 5 January is later than Mar's 4 January.
  old->front()->setFavoritedAt(date(2025, 1, 5));
  ASSERT_TRUE((*other)->save().ok());
  // The view must pick up the other context's save while events are pumped.
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return view->list().visibleTracks().size() == 2; }));
  // Old comes first although it was heard earliest, so the favourites are expected to be ordered
  // by newest favouriting.
  EXPECT_EQ(view->list().visibleTracks().front()->displayTitle(), "Old");

  // Lowercase "mar" matching "Mar" shows that the search ignores case.
  view->searchField().setText("mar");
  ASSERT_EQ(view->list().visibleTracks().size(), 1U);
  EXPECT_EQ(view->list().visibleTracks().front()->displayTitle(), "Mar");
}

TEST_F(HistoryViewTest, StationMenuOpensWithoutBlockingAndAsksBeforeDeleting) {
  insertStations();
  auto view = makeView();
  showAndLoad(*view);
  QListWidget& sidebar = view->sidebar();
  // The signal is emitted directly at Radio Y's row (row 4) in place of a real right-click.
  Q_EMIT sidebar.customContextMenuRequested(sidebar.visualItemRect(sidebar.item(4)).center());
  QMenu* menu = view->stationMenu();
  ASSERT_NE(menu, nullptr);
  // The menu is expected to become visible only through the event loop, after the emit has
  // returned.
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return menu->isVisible(); }));
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().front()->text(), "Delete Playback History…");
  menu->actions().front()->trigger();
  ASSERT_NE(view->confirmation(), nullptr);
  EXPECT_EQ(view->confirmation()->text(), "Delete Playback History for Radio Y?");
  // Rejecting the confirmation is the same as cancelling, so nothing is deleted.
  view->confirmation()->reject();
  // The headings have no menu.
  Q_EMIT sidebar.customContextMenuRequested(sidebar.visualItemRect(sidebar.item(0)).center());
  EXPECT_EQ(view->stationMenu(), menu);
}

TEST_F(HistoryViewTest, FailedDeleteAndHeartLeaveOtherPendingChanges) {
  insertStations();
  auto view = makeView();
  showAndLoad(*view);
  // From here on every save of history fails.
  test::refuseHistoryWrites(*container);
  // An entry the recorder could not save yet.
  auto pending = insert({.displayTitle = "Pending", .stationName = "Radio Z"});

  view->requestDeletion("Radio Y");
  for (auto* button : view->confirmation()->buttons()) {
    if (button->text() == "Delete Playback History") button->click();
  }
  ASSERT_EQ(alerts.count(), 1U);
  EXPECT_EQ(alerts.last().title, "Could Not Delete Playback History");
  // The alert must be dismissed before the next failure is checked.
  alerts.choose("OK");

  // The odd name holds all visible tracks; Mar is looked up among them by title.
  const auto lua = view->list().visibleTracks();
  std::shared_ptr<PlayedTrack> mar;
  for (const auto& e : lua) if (e->displayTitle() == "Mar") mar = e;
  ASSERT_NE(mar, nullptr);
  // The favourite toggle fails as well: a second alert stays open, and Mar's original date is
  // restored.
  Q_EMIT view->list().toggleFavorite(mar);
  ASSERT_EQ(alerts.count(), 2U);
  EXPECT_EQ(alerts.last().title, "Could Not Update Favorites");
  EXPECT_TRUE(alerts.isLastOpen());
  EXPECT_EQ(mar->favoritedAt(), date(2025, 1, 4));

  // Once writes are allowed again, saving the main context must still carry the unsaved entry.
  test::allowHistoryWrites(*container);
  ASSERT_TRUE(container->mainContext().save().ok());
  auto other = container->makeContext();
  FetchDescriptor<PlayedTrack> all;
  // 4 is Old, Mar, Lua and Pending: the failed delete and the failed toggle rolled back their own
  // changes and nothing else.
  EXPECT_EQ(*(*other)->fetchCount(all), 4);
  EXPECT_NE(pending, nullptr);
}

TEST_F(HistoryViewTest, OlderSummaryArrivingLateIsDropped) {
  auto view = makeView();
  // Each reload is expected to advance summaryGeneration; the first value is kept to apply its
  // summary late.
  view->reloadSummary();
  const auto older = view->summaryGeneration();
  view->reloadSummary();
  // The newer summary arrives first, then the older one arrives late and must be ignored.
  view->applySummary(view->summaryGeneration(), {{"New"}, false});
  view->applySummary(older, {{"Old"}, false});
  EXPECT_EQ(view->summary()->stationNames, std::vector<std::string>{"New"});
}

TEST_F(HistoryViewTest, FocusRequestSwitchesToAllAndClearsSearch) {
  insertStations();
  std::shared_ptr<PlayedTrack> target;
  // 40 entries one hour apart; number 20 is the focus target.
  for (int i = 0; i < 40; ++i) {
    auto e = insert({.displayTitle = "Song " + std::to_string(i), .stationName = "Radio Z",
                     .firstHeardAt = date(2024, 6, 1) + std::chrono::hours(i)});
    if (i == 20) target = e;
  }
  save();
  auto view = makeView();
  showAndLoad(*view);
  // The Radio X selection and the "mar" search would both hide the target, so the request must
  // clear them.
  view->setSelection(StationSelection::station("Radio X"));
  view->searchField().setText("mar");
  for (int round = 0; round < 2; ++round) {
    // A second identical request after the selection has been cleared must work as well.
    navigation.post(target->persistentModelID());
    EXPECT_EQ(view->selection(), StationSelection::all());
    EXPECT_EQ(view->searchField().text(), "");
    EXPECT_EQ(view->list().selectedTrackID(), target->persistentModelID());
    // The view consumes the request, so it is not applied again.
    EXPECT_EQ(navigation.focusRequest(), std::nullopt);
    // Clears the selection so that the next round proves the request reselects the track.
    view->list().setSelectedTrackID(std::nullopt);
  }
}

TEST_F(HistoryViewTest, PlayInAppleMusic) {
  insertStations();
  // Without a way to sign in the playlist could never be made: no button to end in an alert.
  auto linuxView = makeView();
  linuxView->show();
  linuxView->setSelection(StationSelection::favorites());
  EXPECT_FALSE(linuxView->showsPlayButton());
  // The button stays hidden even with the window shown and favourites selected.
  EXPECT_FALSE(linuxView->playButton()->isVisibleTo(linuxView.get()));

  ControlledPlaylistAction controlled;
  auto view = makeView(&controlled);
  view->setSelection(StationSelection::favorites());
  view->show();
  // One favourite, Mar, is passed to the action.
  view->playButton()->click();
  EXPECT_EQ(controlled.runs, std::vector<std::size_t>{1});
  // The button is hidden while the run has not finished.
  EXPECT_FALSE(view->showsPlayButton());
  // Finishing with a message restores the button and shows that message in an alert that stays
  // open.
  controlled.pending(std::string("Added 1 song."));
  EXPECT_TRUE(view->showsPlayButton());
  EXPECT_EQ(alerts.last().message, "Added 1 song.");
  EXPECT_TRUE(alerts.isLastOpen());
}

}  // namespace
}  // namespace tovalune
