// Under a private X server: the Playback History window over the demo library, light and
// dark, in each of its states; the screenshots are kept as test artefacts.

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

#include "history/linux_favorites_action.h"
#include "history/history_list_fixture.h"
#include "history/playback_history_view.h"
#include "library/demo_library.h"
#include "library/resource_locator.h"
#include "support/wait_until.h"
#include "support/xvfb_display.h"

namespace tovalune::test {
namespace {

constexpr char kFolderVariable[] = "TOVALUNE_HISTORY_SCREENSHOTS";

TEST(HistoryScreenshots, AreTakenOnAPrivateDisplay) {
  if (XvfbDisplay::xvfbPath().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps installs it)";
  const XvfbDisplay display(1100, 800);
  ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
  const auto folder = testArtifactsFolder() / "history";
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder / "window-all-light.png");
  ASSERT_TRUE(display.run("HistoryOnDisplay.*", {std::string(kFolderVariable) + "=" + folder.string()}));
  for (const char* name : {"rows-light.png", "rows-dark.png", "window-all-light.png", "window-all-dark.png",
                           "window-favorites-light.png", "window-station-light.png", "window-search-light.png",
                           "window-confirmation-light.png", "window-favorites-dark.png", "window-station-dark.png"}) {
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  }
}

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
    if (std::getenv(kFolderVariable) == nullptr) GTEST_SKIP() << "runs only on the test display";
    HistoryLibraryTest::SetUp();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    auto demo = DemoLibrary::load(ResourceLocator::bundled());
    ASSERT_TRUE(demo.has_value());
    DemoLibrary::seed(container->mainContext(), {}, platform::toStoreDate(std::chrono::system_clock::now()), {},
                      demo->tracks);
  }

  void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  void save(QWidget& widget, const char* name) {
    settle();
    ASSERT_TRUE(widget.grab().save(QString::fromStdString((folder() / name).string())));
  }

  static std::filesystem::path folder() { return std::getenv(kFolderVariable); }

  void shoot(bool dark) {
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    LinuxFavoritesAction systemAction(mainThread);
    PlaybackHistoryView view(PlaybackHistoryView::Services{
        container, navigation, mainThread, tiles, alerts, systemAction.action, [](const net::Url&, platform::UrlOpener::Completion done) { if (done) done(true); },
        [] { return std::string(); }, [] { return platform::toStoreDate(std::chrono::system_clock::now()); }});
    view.resize(820, 560);
    int applied = 0;
    const auto connection = QObject::connect(&view, &PlaybackHistoryView::summaryApplied, [&] { ++applied; });
    view.show();
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return applied > 0; }));
    QObject::disconnect(connection);
    const auto suffix = std::string(dark ? "-dark.png" : "-light.png");

    auto& tree = view.list().view();
    tree.setCurrentIndex(tree.model()->index(1, 0, tree.model()->index(0, 0)));
    save(view, ("window-all" + suffix).c_str());
    save(tree, ("rows" + suffix).c_str());
    view.setSelection(StationSelection::favorites());
    save(view, ("window-favorites" + suffix).c_str());
    view.sidebar().setCurrentRow(3);
    save(view, ("window-station" + suffix).c_str());
    if (dark) return;
    view.setSelection(StationSelection::all());
    view.searchField().setText("  zzz ");
    save(view, "window-search-light.png");
    view.searchField().clear();
    view.setSelection(StationSelection::station(view.summary()->stationNames.front()));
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
