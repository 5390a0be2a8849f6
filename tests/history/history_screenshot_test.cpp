// Under a private X server: the Playback History window over the demo library, light and
// dark, in each of its states, and the tool tip of a row whose song was never identified;
// the screenshots are kept as test artefacts.

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "history/history_list_fixture.h"
#include "history/history_row_roles.h"
#include "history/linux_favorites_action.h"
#include "history/playback_history_view.h"
#include "library/demo_library.h"
#include "library/resource_locator.h"
#include "support/tool_tip_shot.h"
#include "support/wait_until.h"
#include "support/xvfb_display.h"

namespace tovalune::test {
namespace {

// This variable is set only for the child run on the Xvfb display. It names the folder for the
// shots, and it is also what lets the HistoryOnDisplay tests run at all.
constexpr char kFolderVariable[] = "TOVALUNE_HISTORY_SCREENSHOTS";
// A play kept from before songs had to be identified: the station's title, nothing more.
constexpr char kUnidentifiedTitle[] = "Lumen Harbor - Quiet Tides";

// The outer test starts Xvfb and runs the HistoryOnDisplay tests inside it with the folder
// variable set. It then checks that each expected shot was written.
TEST(HistoryScreenshots, AreTakenOnAPrivateDisplay) {
  if (XvfbDisplay::xvfbPath().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps installs it)";
  const XvfbDisplay display(1100, 800);
  ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
  const auto folder = testArtifactsFolder() / "history";
  std::filesystem::create_directories(folder);
  // This shot is removed first, so a file left from an earlier test run cannot satisfy the
  // existence check below.
  std::filesystem::remove(folder / "window-all-light.png");
  // The test filter limits the child run to the display tests, and the variable handed to them
  // both names the folder and lets their SetUp go ahead.
  ASSERT_TRUE(display.run("HistoryOnDisplay.*", {std::string(kFolderVariable) + "=" + folder.string()}));
  // Light and dark each give rows, window-all, favourites and station shots. Search, confirmation
  // and the heart tip are taken in light only, because shoot() returns early for dark.
  for (const char* name : {"rows-light.png", "rows-dark.png", "window-all-light.png", "window-all-dark.png",
                           "window-favorites-light.png", "window-station-light.png", "window-search-light.png",
                           "window-confirmation-light.png", "window-favorites-dark.png", "window-station-dark.png",
                           "row-heart-tip-light.png"}) {
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  }
}

// These are the colours for the dark shots; the light shots use the style's standard palette
// instead.
QPalette darkPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(45, 45, 45));
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Base, QColor(30, 30, 30));
  palette.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::Button, QColor(53, 53, 53));
  palette.setColor(QPalette::ButtonText, Qt::white);
  palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  return palette;
}

class HistoryOnDisplay : public HistoryLibraryTest {
 protected:
  void SetUp() override {
    // In a normal test run the variable is unset, so these tests skip.
    if (std::getenv(kFolderVariable) == nullptr) GTEST_SKIP() << "runs only on the test display";
    HistoryLibraryTest::SetUp();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    auto demo = DemoLibrary::load(ResourceLocator::bundled());
    ASSERT_TRUE(demo.has_value());
    const auto now = std::chrono::system_clock::now();
    // The demo tracks are seeded against the current time, the same clock that shoot() hands to
    // the view.
    DemoLibrary::seed(container->mainContext(), {}, platform::toStoreDate(now), {}, demo->tracks);
    // This extra play, an hour old, has a display title and station only: no artist, title or
    // store identifiers. It is the row whose heart tip saveHeartTip shoots.
    insert({.displayTitle = kUnidentifiedTitle, .stationName = "KEXP 90.3 Seattle",
            .firstHeardAt = platform::toStoreDate(now - std::chrono::minutes(60)), .sequenceNumber = 13});
    HistoryLibraryTest::save();
  }

  // Walks each day section and then its rows, returning the first entry whose display title
  // matches. An invalid index means no such row is listed.
  static QModelIndex rowOf(const QTreeView& tree, const std::string& displayTitle) {
    const QAbstractItemModel& model = *tree.model();
    for (int day = 0; day < model.rowCount(); ++day) {
      const QModelIndex section = model.index(day, 0);
      for (int row = 0; row < model.rowCount(section); ++row) {
        const QModelIndex index = model.index(row, 0, section);
        const auto entry = index.data(HistoryRowRole::entry).value<std::shared_ptr<PlayedTrack>>();
        if (entry && entry->displayTitle() == displayTitle) return index;
      }
    }
    return {};
  }

  // The tool tip of the grey heart of a song that was never identified.
  void saveHeartTip(PlaybackHistoryView& view, const char* name) {
    auto& tree = view.list().view();
    const QModelIndex row = rowOf(tree, kUnidentifiedTitle);
    ASSERT_TRUE(row.isValid());
    const QRect heart = view.list().delegate().heartArea(tree, row);
    // The tip has to be grabbed over a heart that is on screen, so this fails if the row is
    // scrolled out of the viewport.
    ASSERT_TRUE(tree.viewport()->rect().contains(heart)) << "the row is in sight";
    settle();
    const QPixmap shot = grabWithToolTip(view, *tree.viewport(), heart.center());
    ASSERT_FALSE(shot.isNull()) << "the heart shows a tool tip";
    ASSERT_TRUE(shot.save(QString::fromStdString((folder() / name).string())));
  }

  void settle() {
    // Runs a fixed number of passes so that pending layout and paint events run before a grab. It
    // does not wait for any condition.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  void save(QWidget& widget, const char* name) {
    settle();
    ASSERT_TRUE(widget.grab().save(QString::fromStdString((folder() / name).string())));
  }

  static std::filesystem::path folder() { return std::getenv(kFolderVariable); }

  void shoot(bool dark) {
    // The palette is set before the view is built, so the view is created under this theme's
    // colours.
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    LinuxFavoritesAction systemAction(mainThread);
    PlaybackHistoryView view(PlaybackHistoryView::Services{
        container, navigation, mainThread, tiles, alerts, systemAction.action, [](const net::Url&, platform::UrlOpener::Completion done) { if (done) done(true); },
        [] { return std::string(); }, [] { return platform::toStoreDate(std::chrono::system_clock::now()); }});
    view.resize(820, 560);
    int applied = 0;
    // The shots wait for the first summary to be applied so that the sidebar and rows are filled.
    // Disconnecting afterwards stops later summaries from touching the local counter.
    const auto connection = QObject::connect(&view, &PlaybackHistoryView::summaryApplied, [&] { ++applied; });
    view.show();
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return applied > 0; }));
    QObject::disconnect(connection);
    const auto suffix = std::string(dark ? "-dark.png" : "-light.png");

    auto& tree = view.list().view();
    // Selects the second row of the first day so that the shots show a selected row.
    tree.setCurrentIndex(tree.model()->index(1, 0, tree.model()->index(0, 0)));
    save(view, ("window-all" + suffix).c_str());
    save(tree, ("rows" + suffix).c_str());
    // The heart tip is taken in light only, while the selection is still All.
    if (!dark) saveHeartTip(view, "row-heart-tip-light.png");
    view.setSelection(StationSelection::favorites());
    save(view, ("window-favorites" + suffix).c_str());
    view.sidebar().setCurrentRow(3);
    save(view, ("window-station" + suffix).c_str());
    if (dark) return;
    view.setSelection(StationSelection::all());
    // A search with spaces around it, for the window's search state.
    view.searchField().setText("  zzz ");
    save(view, "window-search-light.png");
    view.searchField().clear();
    view.setSelection(StationSelection::station(view.summary()->stationNames.front()));
    // The confirmation opens as its own window, so the whole screen is grabbed instead of the
    // view. reject() dismisses it before the view goes away.
    view.requestDeletion(view.summary()->stationNames.front());
    settle();
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return view.confirmation() && view.confirmation()->isVisible(); }));
    settle();
    const QPixmap screen = QApplication::primaryScreen()->grabWindow(0);
    ASSERT_TRUE(screen.save(QString::fromStdString((folder() / "window-confirmation-light.png").string())));
    view.confirmation()->reject();
  }
};

TEST_F(HistoryOnDisplay, Light) { shoot(false); }
TEST_F(HistoryOnDisplay, Dark) { shoot(true); }

}  // namespace
}  // namespace tovalune::test
