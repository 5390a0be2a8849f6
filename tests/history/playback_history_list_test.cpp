/*
 * Tests PlaybackHistoryList over the in-memory fixture library. It covers how a selection and
 * search become a fetch and the visible rows, the page limit and its Show Older button, favourites
 * handed over by the window, day sections split at Berlin midnight, hearts that follow the
 * favourites, and the rowsChanged signal. It also covers focus requests from navigation, the
 * placeholder, keyboard movement and scrolling. fetchShown runs the store fetch and
 * historyListContent without a widget; makeList builds the widget and counts rowsChanged.
 */
#include "history/playback_history_list.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <mutex>

#include "history/history_empty_state.h"
#include "history/history_list_content.h"
#include "history/history_list_fixture.h"
#include "history/history_row_roles.h"
#include "library/library_fixture.h"
#include "support/wait_until.h"

namespace tovalune {
namespace {

using test::date;

// Keeps list order, so comparisons check the order as well as the titles.
std::vector<std::string> titles(const PlayedTracks& tracks) {
  std::vector<std::string> result;
  for (const auto& track : tracks) result.push_back(track->displayTitle());
  return result;
}

class HistoryListTest : public test::HistoryLibraryTest {
 protected:
  // Three days, two stations, two devices, one favourite.
  void insertThreeDays() {
    // Favourited at 10:00 on the 15th, so Mar is the only favourite among the four plays.
    insert({.displayTitle = "Mar", .artist = "Ana Lua", .title = "Mar", .stationName = "Radio X",
            .firstHeardAt = date(2025, 12, 15, 9), .isrc = "A", .deviceName = "Laptop",
            .favoritedAt = date(2025, 12, 15, 10)});
    // 22:59 UTC is 23:59 in Berlin, still the 14th. Night Drive, at 23:01 UTC, is 00:01 on the
    // 15th, so it shares Mar's day.
    insert({.displayTitle = "Caf\u00e9 Noir", .stationName = "Radio Y", .firstHeardAt = date(2025, 12, 14, 22, 59),
            .deviceName = "Desk"});
    insert({.displayTitle = "Night Drive", .stationName = "Jazz Caf\u00e9", .firstHeardAt = date(2025, 12, 14, 23, 1)});
    // The percent sign, underscore and apostrophe let the searches for them check that they match
    // as plain characters.
    insert({.displayTitle = "100% Pure 'Love'_", .stationName = "Radio X", .firstHeardAt = date(2025, 12, 13, 12)});
    save();
  }

  // The default limit is 300, the list's page size as PageLimitAndShowOlder shows.
  PlayedTracks fetchShown(const StationSelection& selection, const std::string& search, std::size_t limit = 300) {
    auto fetched = container->mainContext().fetch(historyFetchDescriptor(selection, search, limit));
    EXPECT_TRUE(fetched.ok());
    return historyListContent(*fetched, selection, search, limit).visibleTracks;
  }

  std::unique_ptr<PlaybackHistoryList> makeList() {
    auto list = std::make_unique<PlaybackHistoryList>(PlaybackHistoryList::Services{
        *container, navigation, mainThread, tiles, alerts, [](const net::Url&, platform::UrlOpener::Completion done) { if (done) done(true); }});
    list->resize(600, 300);
    QObject::connect(list.get(), &PlaybackHistoryList::rowsChanged, [this] { ++rowsChanged; });
    return list;
  }

  int rowsChanged = 0;
};

TEST_F(HistoryListTest, FetchTablePerSelectionAndSearch) {
  insertThreeDays();
  struct Case {
    StationSelection selection;
    std::string search;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {StationSelection::all(), "", {"Mar", "Night Drive", "Caf\u00e9 Noir", "100% Pure 'Love'_"}},
      {StationSelection::all(), " \n ", {"Mar", "Night Drive", "Caf\u00e9 Noir", "100% Pure 'Love'_"}},
      // Only the station name matches.
      {StationSelection::all(), "jazz", {"Night Drive"}},
      {StationSelection::station("Radio X"), "", {"Mar", "100% Pure 'Love'_"}},
      // The store ignores the station name within a station.
      {StationSelection::station("Radio X"), "radio", {}},
      {StationSelection::station("Radio X"), "ana", {"Mar"}},
      // Passes the store, not the in-memory filter.
      {StationSelection::all(), "cafe", {}},
      {StationSelection::all(), "caf\u00c9", {"Night Drive", "Caf\u00e9 Noir"}},
      // Found by the display title without artist or title.
      {StationSelection::all(), "drive", {"Night Drive"}},
      {StationSelection::all(), "%", {"100% Pure 'Love'_"}},
      {StationSelection::all(), "_", {"100% Pure 'Love'_"}},
      {StationSelection::all(), "'", {"100% Pure 'Love'_"}},
      {StationSelection::favorites(), "", {"Mar"}},
      {StationSelection::favorites(), "lua", {"Mar"}},
      {StationSelection::favorites(), "noir", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search + " in " + c.selection.stationName());
    EXPECT_EQ(titles(fetchShown(c.selection, c.search)), c.expected);
  }
}

TEST_F(HistoryListTest, PageLimitAndShowOlder) {
  // Exactly 300 plays fill one page, so all of them show and there is no button.
  for (int i = 0; i < 300; ++i) insert({.displayTitle = "Song", .firstHeardAt = date(2025, 1, 1) + std::chrono::minutes(i)});
  save();
  auto list = makeList();
  EXPECT_EQ(list->visibleTracks().size(), 300U);
  EXPECT_FALSE(list->showsOlderButton());
  EXPECT_EQ(list->findChild<QPushButton*>("showOlderPlays"), nullptr);

  // A 301st play, older than all the others and the only favourite. The page still shows 300 rows
  // but now offers the older plays.
  insert({.displayTitle = "Oldest", .firstHeardAt = date(2024, 1, 1), .isrc = "Z", .favoritedAt = date(2025, 2, 1)});
  save();
  EXPECT_EQ(list->visibleTracks().size(), 300U);
  EXPECT_TRUE(list->showsOlderButton());
  auto* button = list->findChild<QPushButton*>("showOlderPlays");
  ASSERT_NE(button, nullptr);
  int older = 0;
  QObject::connect(list.get(), &PlaybackHistoryList::showOlder, [&] { ++older; });
  button->click();
  EXPECT_EQ(older, 1);

  // The favourites are the window's, handed over; their rows have no page.
  auto favorites = container->mainContext().fetch(FetchDescriptor<PlayedTrack>{.predicate = favoritedEntriesPredicate()});
  ASSERT_TRUE(favorites.ok());
  list->setFavoritedEntries(*favorites);
  // A limit of 0 under favourites still shows Oldest, though it lies outside the page, because
  // favourite rows come from the hand-over.
  list->setState({.selection = StationSelection::favorites(), .limit = 0});
  EXPECT_EQ(titles(list->visibleTracks()), std::vector<std::string>{"Oldest"});
  EXPECT_FALSE(list->showsOlderButton());
}

// The favourites selection shows what the window hands over, filtered in memory, and
// follows each new hand-over; it reads nothing of its own.
TEST_F(HistoryListTest, FavoritesSelectionShowsTheHandedOverFavourites) {
  insertThreeDays();
  auto list = makeList();
  // Nothing has been handed over yet, so the selection is empty even though Mar is a favourite in
  // the store.
  list->setState({.selection = StationSelection::favorites()});
  EXPECT_TRUE(list->visibleTracks().empty());
  EXPECT_TRUE(list->showsPlaceholder());

  auto favorites = container->mainContext().fetch(FetchDescriptor<PlayedTrack>{.predicate = favoritedEntriesPredicate()});
  ASSERT_TRUE(favorites.ok());
  const int changesBefore = rowsChanged;
  list->setFavoritedEntries(*favorites);
  EXPECT_EQ(titles(list->visibleTracks()), std::vector<std::string>{"Mar"});
  // Each hand-over that changes the rows emits rowsChanged once; the empty hand-over below is the
  // second.
  EXPECT_EQ(rowsChanged, changesBefore + 1);

  list->setState({.selection = StationSelection::favorites(), .searchText = "noir"});
  EXPECT_TRUE(list->visibleTracks().empty());
  list->setState({.selection = StationSelection::favorites(), .searchText = "lua"});
  EXPECT_EQ(titles(list->visibleTracks()), std::vector<std::string>{"Mar"});

  list->setFavoritedEntries({});
  EXPECT_TRUE(list->visibleTracks().empty());
  EXPECT_EQ(rowsChanged, changesBefore + 2);
}

TEST_F(HistoryListTest, SectionsSplitAtLocalMidnightWithLocaleHeaders) {
  insertThreeDays();
  auto list = makeList();
  const auto& model = *list->view().model();
  // Three days: Mar and Night Drive on the 15th, Café Noir on the 14th, and the 100% entry on the
  // 13th.
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.index(0, 0).data().toString(), "Monday, December 15, 2025");
  // 22:59 and 23:01 UTC are 23:59 and 00:01 in Berlin.
  EXPECT_EQ(model.index(1, 0).data().toString(), "Sunday, December 14, 2025");
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
  EXPECT_EQ(model.rowCount(model.index(1, 0)), 1);
  EXPECT_EQ(model.index(2, 0).data().toString(), "Saturday, December 13, 2025");
}

// Rows learn their song's favourite state when first asked; a row asked before the
// favourites change must still be told, or its heart stays as it was painted.
TEST_F(HistoryListTest, HeartsFollowTheFavourites) {
  insertThreeDays();
  auto list = makeList();
  const auto& model = *list->view().model();
  // These indices are kept across the favourites change below, and the model must still answer for
  // them.
  const QModelIndex mar = model.index(0, 0, model.index(0, 0));
  const QModelIndex other = model.index(0, 0, model.index(1, 0));
  ASSERT_EQ(mar.data().toString(), "Mar");
  ASSERT_EQ(other.data().toString(), "Caf\u00e9 Noir");
  EXPECT_FALSE(mar.data(HistoryRowRole::isFavorite).toBool());

  std::vector<QModelIndex> changed;
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& first, const QModelIndex&) { changed.push_back(first); });
  auto favorites = container->mainContext().fetch(FetchDescriptor<PlayedTrack>{.predicate = favoritedEntriesPredicate()});
  ASSERT_TRUE(favorites.ok());
  ASSERT_EQ(favorites->size(), 1u);
  list->setFavoritedEntries(*favorites);
  // Only Mar's row is reported, not every row, and Café Noir's row stays as it was.
  EXPECT_EQ(changed, std::vector<QModelIndex>{mar});
  EXPECT_TRUE(mar.data(HistoryRowRole::isFavorite).toBool());
  EXPECT_FALSE(other.data(HistoryRowRole::isFavorite).toBool());

  changed.clear();
  list->setFavoritedEntries({});
  EXPECT_EQ(changed, std::vector<QModelIndex>{mar});
  EXPECT_FALSE(mar.data(HistoryRowRole::isFavorite).toBool());
}

TEST_F(HistoryListTest, RowsChangedOnlyWhenFetchedIdentifiersChange) {
  insertThreeDays();
  auto list = makeList();
  list->show();
  EXPECT_EQ(rowsChanged, 0);

  // Written through another context, as the history recorder does.
  auto other = container->makeContext();
  ASSERT_TRUE(other.ok());
  (*other)->insert(test::entry({.displayTitle = "New", .firstHeardAt = date(2025, 12, 16)}));
  ASSERT_TRUE((*other)->save().ok());
  // The other context's save reaches the list through the event loop, so the count can only reach
  // 1 while events are pumped.
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return rowsChanged == 1; }));

  list->setState({.selection = StationSelection::station("Radio Y")});
  // Switching to Radio Y changes the fetched identifiers, so the count rises to 2.
  EXPECT_EQ(rowsChanged, 2);
  // Same identifiers: a new search that matches the same entries.
  list->setState({.selection = StationSelection::station("Radio Y"), .searchText = "noir"});
  // Café Noir is the only Radio Y entry, so "noir" matches the same single row and no signal is
  // sent.
  EXPECT_EQ(rowsChanged, 2);
}

TEST_F(HistoryListTest, FocusRequestPendingAtFirstShowIsHandled) {
  std::shared_ptr<PlayedTrack> target;
  // Sixty plays, so that row 30 needs scrolling to come into view, as the wait on the scroll bar
  // below confirms.
  for (int i = 0; i < 60; ++i) {
    auto e = insert({.displayTitle = "Song " + std::to_string(i), .firstHeardAt = date(2025, 3, 1) + std::chrono::minutes(i)});
    if (i == 30) target = e;
  }
  save();
  // The request is posted before the list exists. The list takes it up when first shown and clears
  // it from navigation.
  navigation.post(target->persistentModelID());
  auto list = makeList();
  list->show();
  EXPECT_EQ(list->selectedTrackID(), target->persistentModelID());
  EXPECT_EQ(navigation.focusRequest(), std::nullopt);
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return list->view().verticalScrollBar()->value() > 0; }));
  const QRect row = list->view().visualRect(list->view().currentIndex());
  // The row is scrolled to the middle of the viewport, give or take one row height.
  EXPECT_NEAR(row.center().y(), list->view().viewport()->height() / 2, row.height());

  // Twice for one entry: both handled.
  list->setSelectedTrackID(std::nullopt);
  navigation.post(target->persistentModelID());
  EXPECT_EQ(list->selectedTrackID(), target->persistentModelID());
  list->setSelectedTrackID(std::nullopt);
  navigation.post(target->persistentModelID());
  EXPECT_EQ(list->selectedTrackID(), target->persistentModelID());
  EXPECT_EQ(navigation.focusRequest(), std::nullopt);
}

TEST_F(HistoryListTest, RequestForAnEntryNotShownSelectsAndScrollsNothing) {
  insertThreeDays();
  auto hidden = insert({.displayTitle = "Elsewhere", .stationName = "Radio Z"});
  save();
  auto list = makeList();
  list->setState({.selection = StationSelection::station("Radio Y")});
  list->show();
  // The entry belongs to Radio Z, outside the Radio Y selection. Its ID is still selected, but
  // there is no row to scroll to.
  navigation.post(hidden->persistentModelID());
  EXPECT_EQ(list->selectedTrackID(), hidden->persistentModelID());
  QCoreApplication::processEvents();
  EXPECT_EQ(list->view().verticalScrollBar()->value(), 0);
}

TEST_F(HistoryListTest, PlaceholderShowsTheSearchAsTyped) {
  insertThreeDays();
  auto list = makeList();
  // The placeholder title keeps the search exactly as typed, spaces included, inside curly quotes.
  list->setState({.searchText = "  qq "});
  ASSERT_TRUE(list->showsPlaceholder());
  EXPECT_EQ(list->placeholder().title(), "No Results for \u201C  qq \u201D");
  EXPECT_EQ(list->placeholder().description(), "Check the spelling or try a new search.");
  // With no search, an empty station gets the plain title.
  list->setState({.selection = StationSelection::station("Nobody")});
  EXPECT_EQ(list->placeholder().title(), "No Results");
}

TEST_F(HistoryListTest, KeyboardSkipsDayRowsAndReachesShowOlder) {
  for (int i = 0; i < 3; ++i) insert({.displayTitle = "Song", .firstHeardAt = date(2025, 1, 1 + i, 12)});
  save();
  auto list = makeList();
  // A limit of 2 out of 3 plays gives two days of one row each, followed by the Show Older row.
  list->setState({.limit = 2});
  list->show();
  auto& view = list->view();
  view.setFocus();
  view.setCurrentIndex(view.model()->index(0, 0, view.model()->index(0, 0)));
  int older = 0;
  QObject::connect(list.get(), &PlaybackHistoryList::showOlder, [&] { ++older; });
  // Two Down presses from the newest song skip the second day's header, reaching that day's song
  // and then the Show Older row.
  for (int i = 0; i < 2; ++i) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&view, &down);
  }
  EXPECT_FALSE(view.currentIndex().data(HistoryRowRole::dayHeader).toBool());
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&view, &enter);
  EXPECT_EQ(older, 1);
}

// A little more than one screen of rows under four day headers: the scroll bar's range
// is the list's height, so its end shows the last row.
TEST_F(HistoryListTest, ScrollingToTheEndShowsTheLastRow) {
  for (int i = 0; i < 12; ++i) {
    // Three songs a day from March 1 to 4, which gives four day headers.
    insert({.displayTitle = "Song " + std::to_string(i), .artist = "Artist", .title = "Song " + std::to_string(i),
            .firstHeardAt = date(2025, 3, 1 + i / 3, 12, i)});
  }
  save();
  auto list = makeList();
  list->show();
  auto& view = list->view();
  const auto& model = *view.model();
  int contentHeight = 0;
  QModelIndex last;
  for (int day = 0; day < model.rowCount(); ++day) {
    const QModelIndex header = model.index(day, 0);
    contentHeight += view.visualRect(header).height();
    for (int row = 0; row < model.rowCount(header); ++row) {
      last = model.index(row, 0, header);
      contentHeight += view.visualRect(last).height();
    }
  }
  ASSERT_EQ(model.rowCount(), 4);
  ASSERT_GT(contentHeight, 0);
  // The viewport gets about ten elevenths of the content height; adding the frame keeps the
  // content a little taller than the viewport.
  list->resize(600, contentHeight * 10 / 11 + view.height() - view.viewport()->height());
  QCoreApplication::processEvents();
  const int viewportHeight = view.viewport()->height();
  ASSERT_LT(viewportHeight, contentHeight);

  auto& bar = *view.verticalScrollBar();
  // The bar counts pixels: its range is the content height minus the viewport height.
  EXPECT_EQ(bar.maximum(), contentHeight - viewportHeight);
  EXPECT_EQ(bar.pageStep(), viewportHeight);
  // As far as the bar goes, by key and by dragging the thumb.
  view.setFocus();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(&view, &end);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.value(), bar.maximum());
  // Moving the value away and back, as dragging the thumb would, must land on the end again.
  for (int value : {0, bar.maximum()}) {
    bar.setValue(value);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(bar.value(), bar.maximum());
  const QRect lastRow = view.visualRect(last);
  EXPECT_EQ(lastRow.bottom(), viewportHeight - 1) << "the last row ends where the list does";
  EXPECT_EQ(view.indexAt(QPoint(10, viewportHeight - 2)), last);
  EXPECT_LT(view.visualRect(model.index(0, 0)).top(), 0) << "the top of the list is scrolled away";
}

// The view is no editor: losing focus (say to the sidebar) neither commits nor closes one.
TEST_F(HistoryListTest, LosingFocusClosesNoEditor) {
  // Static, because the handler must be a capture-less lambda to convert to Qt's plain function
  // pointer.
  static std::mutex mutex;
  static std::vector<std::string> warnings;
  {
    const std::lock_guard lock(mutex);
    warnings.clear();
  }
  // Collects only messages that mention an editor. The previous handler is restored before the
  // check below.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (!text.contains("editor")) return;
    const std::lock_guard lock(mutex);
    warnings.push_back(text.toStdString());
  });
  insertThreeDays();
  auto list = makeList();
  list->show();
  auto& view = list->view();
  view.setCurrentIndex(view.model()->index(0, 0, view.model()->index(0, 0)));
  QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
  QApplication::sendEvent(&view, &in);
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(&view, &out);
  // After the focus has left, the rows are rebuilt under another selection too, and this must not
  // produce an editor warning either.
  list->setState({.selection = StationSelection::favorites()});
  QCoreApplication::processEvents();
  qInstallMessageHandler(previous);
  const std::lock_guard lock(mutex);
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

}  // namespace
}  // namespace tovalune
