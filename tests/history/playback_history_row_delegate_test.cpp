/*
 * Exercises the history row delegate on a real QListView backed by a QStandardItemModel. It covers
 * painting of a selected row, heart clicks, the context and open-track menus, alerts after a
 * failed open, and Shift+F10. The fixture stores each track and its favourite flag under the
 * history row roles. The delegate gets actions that record opened URLs and toggled tracks, and
 * openerAnswer decides what the opener reports back. Alerts go to a recording object, so tests can
 * count them, read them and choose a button.
 */
#include "history/playback_history_row_delegate.h"

#include <QAction>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include "history/history_fixture.h"
#include "history/history_row_roles.h"
#include "history/history_widgets.h"
#include "library/library_fixture.h"
#include "history/track_artwork_tiles.h"
#include "support/recording_window_alerts.h"
#include "support/selection_contrast.h"
#include "support/wait_until.h"

namespace tovalune {
namespace {

using test::entry;

// Flattens a menu to its action texts, writing separators as "---", so whole menus compare as
// vectors.
std::vector<std::string> actionTexts(const QMenu& menu) {
  std::vector<std::string> texts;
  for (const QAction* action : menu.actions()) {
    texts.push_back(action->isSeparator() ? "---" : action->text().toStdString());
  }
  return texts;
}

class HistoryRowDelegateTest : public test::HistoryWidgetsTest {
 protected:
  // Connects model, delegate and view before each test. attach lets the delegate see the clicks
  // and key presses that the later tests send to this view.
  void SetUp() override {
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    delegate.attach(view);
    view.resize(600, 400);
  }

  // Appends a non-editable row carrying the track and its favourite flag, and returns its index
  // for geometry and menu calls. The model takes ownership of the item.
  QModelIndex add(const std::shared_ptr<PlayedTrack>& track, bool isFavorite = false) {
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(track), HistoryRowRole::entry);
    item->setData(isFavorite, HistoryRowRole::isFavorite);
    item->setEditable(false);
    model.appendRow(item);
    return item->index();
  }

  // Sends a left-button press and then a release at a viewport point. The release reports no
  // buttons still held, as a real click would.
  void click(const QPoint& position) {
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, position, view.viewport()->mapToGlobal(position), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(view.viewport(), &event);
    }
  }

  // opened records every URL handed to the opener, and openerAnswer is the success value passed
  // back to its completion. toggled records each track sent to the favourite action.
  std::vector<std::string> opened;
  bool openerAnswer = true;
  std::vector<std::shared_ptr<PlayedTrack>> toggled;
  test::RecordingWindowAlerts alerts;
  TrackArtworkTiles tiles;
  QStandardItemModel model;
  QListView view;
  // Members are built in declaration order, so tiles and alerts exist before the delegate that
  // takes them and outlive it.
  PlaybackHistoryRowDelegate delegate{tiles, alerts,
                                      PlaybackHistoryRowActions{
                                          [this](const net::Url& url, platform::UrlOpener::Completion done) {
                                            opened.push_back(url.toString());
                                            // The completion is optional. When given, it receives
                                            // openerAnswer, which lets tests stage a failed open.
                                            if (done) done(openerAnswer);
                                          },
                                          [this](const std::shared_ptr<PlayedTrack>& track) {
                                            toggled.push_back(track);
                                          }}};
};

// On the selection the artist, the caption, the time and the symbols are as legible as
// the title: drawn in the selected-text colour, light and dark.
TEST_F(HistoryRowDelegateTest, ASelectedRowDrawsEverythingInTheSelectedTextColour) {
  delegate.setShowsStation(true);
  const auto index = add(entry({.displayTitle = "Kerala", .artist = "Bonobo", .title = "Kerala",
                                .stationName = "Groove Salad", .firstHeardAt = test::date(2025, 3, 1, 12),
                                .isrc = "X", .appleMusicURL = "https://music.apple.com/us/song/1"}));
  view.show();
  view.selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
  const QRect row = view.visualRect(index);
  const QRect heart = delegate.heartArea(view, index);
  const QRect open = delegate.openArea(view, index);
  // Below the title line, between the artwork and the buttons.
  const QRect lowerLines(row.left() + 64, row.top() + row.height() * 2 / 5, heart.left() - 12 - row.left() - 64,
                         row.bottom() - row.top() - row.height() * 2 / 5);
  // The strip right of the open button, where the time is drawn.
  const QRect time(open.right() + 2, row.top(), row.right() - open.right() - 2, row.height());
  for (const bool dark : {false, true}) {
    // Each pass sets a palette and grabs the viewport again, so the same selected row is checked
    // light and dark.
    view.setPalette(test::selectionPalette(dark));
    const QImage image = view.viewport()->grab().toImage();
    // Each area must hold a pixel at least 235 bright. This shows its text or symbol is drawn in
    // the light selected-text colour.
    EXPECT_GE(test::lightestLevel(image, lowerLines), 235) << "artist and station, dark " << dark;
    EXPECT_GE(test::lightestLevel(image, time), 235) << "time, dark " << dark;
    EXPECT_GE(test::lightestLevel(image, heart), 235) << "heart, dark " << dark;
    EXPECT_GE(test::lightestLevel(image, open), 235) << "Open Track, dark " << dark;
  }
}

TEST_F(HistoryRowDelegateTest, HeartClickTogglesOnlyWhenEnabled) {
  const auto identified = entry({.displayTitle = "Mar", .isrc = "X"});
  const auto unidentified = entry({.displayTitle = "Announced"});
  const auto favourite = entry({.displayTitle = "Kept"});
  const auto a = add(identified);
  const auto b = add(unidentified);
  const auto c = add(favourite, true);
  view.show();

  // The unidentified, non-favourite row has a disabled heart. Its click records nothing, while the
  // identified row and the favourite row both toggle.
  click(delegate.heartArea(view, a).center());
  click(delegate.heartArea(view, b).center());
  click(delegate.heartArea(view, c).center());
  EXPECT_EQ(toggled, (std::vector<std::shared_ptr<PlayedTrack>>{identified, favourite}));
}

TEST_F(HistoryRowDelegateTest, ContextMenuContents) {
  const auto identified = add(entry({.displayTitle = "Mar", .artist = "Ana", .title = "Mar", .isrc = "X"}));
  const auto favouriteUnidentified = add(entry({.displayTitle = "Kept"}), true);
  const auto storedLink = add(entry({.displayTitle = "Link", .appleMusicURL = "https://music.apple.com/us/song/9"}));
  const auto nothing = add(entry({.displayTitle = "Announced"}));

  // An identified entry gets the favourite command, a separator, then both searches. A favourite
  // without identification gets only removal and a separator. A stored link alone gives just its
  // open item, and an entry with none of these gets no menu at all.
  EXPECT_EQ(actionTexts(*delegate.makeContextMenu(identified, &view)),
            (std::vector<std::string>{"Add to Favorites", "---", "Search Apple Music", "Search Spotify"}));
  EXPECT_EQ(actionTexts(*delegate.makeContextMenu(favouriteUnidentified, &view)),
            (std::vector<std::string>{"Remove from Favorites", "---"}));
  EXPECT_EQ(actionTexts(*delegate.makeContextMenu(storedLink, &view)),
            std::vector<std::string>{"Open in Apple Music"});
  EXPECT_EQ(delegate.makeContextMenu(nothing, &view), nullptr);
  EXPECT_EQ(delegate.makeOpenMenu(nothing, &view), nullptr);
}

TEST_F(HistoryRowDelegateTest, FailedOpenAlertsNamingTheService) {
  const auto index = add(entry({.displayTitle = "x", .artist = "Ana", .title = "Mar", .isrc = "X",
                                .appleMusicURL = "https://music.apple.com/us/song/9"}));
  // From here the opener reports failure for every URL until openerAnswer is reset.
  openerAnswer = false;
  const auto menu = delegate.makeOpenMenu(index, &view);
  ASSERT_EQ(actionTexts(*menu), (std::vector<std::string>{"Open in Apple Music", "Search Spotify"}));
  // Opening the stored Apple Music link fails, so one alert names that service.
  menu->actions()[0]->trigger();
  ASSERT_EQ(alerts.count(), 1U);
  EXPECT_EQ(alerts.last().title, "Could Not Open Track");
  EXPECT_EQ(alerts.last().message, "Tovalune could not open this track in Apple Music.");
  // Dismisses the first alert before triggering the Spotify search.
  alerts.choose("OK");
  menu->actions()[1]->trigger();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://music.apple.com/us/song/9",
                                              "https://open.spotify.com/search/Ana%20Mar"}));
  ASSERT_EQ(alerts.count(), 2U);
  EXPECT_EQ(alerts.last().message, "Tovalune could not open this track in Spotify.");
  EXPECT_EQ(alerts.last().buttons, (std::vector<platform::WindowAlertButton>{
                                       {"OK", platform::WindowAlertButton::Role::cancel}}));
  EXPECT_TRUE(alerts.isLastOpen());

  openerAnswer = true;
  // A successful open raises no alert, so the count stays at two.
  menu->actions()[0]->trigger();
  EXPECT_EQ(alerts.count(), 2U);
}

TEST_F(HistoryRowDelegateTest, OpenButtonAndShiftF10ShowMenus) {
  add(entry({.displayTitle = "First", .isrc = "X"}));
  const auto second = add(entry({.displayTitle = "Second", .isrc = "Y"}), true);
  view.show();

  // Clicking the open button shows the open-track menu, identified by its object name.
  click(delegate.openArea(view, second).center());
  ASSERT_NE(delegate.shownMenu(), nullptr);
  EXPECT_EQ(delegate.shownMenu()->objectName(), "openTrackMenu");
  delegate.shownMenu()->close();

  // Shift+F10 acts on the current index, so the favourite second row is made current first. Its
  // row menu's first item sends that track to the toggle action.
  view.setCurrentIndex(second);
  QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
  QApplication::sendEvent(&view, &shiftF10);
  ASSERT_NE(delegate.shownMenu(), nullptr);
  EXPECT_EQ(delegate.shownMenu()->objectName(), "historyRowMenu");
  EXPECT_TRUE(delegate.shownMenu()->isVisible());
  EXPECT_EQ(actionTexts(*delegate.shownMenu()).front(), "Remove from Favorites");
  delegate.shownMenu()->actions().front()->trigger();
  ASSERT_EQ(toggled.size(), 1U);
  EXPECT_EQ(toggled.front()->displayTitle(), "Second");
  delegate.shownMenu()->close();
}

}  // namespace
}  // namespace tovalune
