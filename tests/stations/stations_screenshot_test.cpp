// Screenshots of the station windows under a real X server (Xvfb), kept as test artefacts:
// the editor sheet, rows in each state, the detail pane, and the Radio Stations window
// empty, filled, without search hits, on a station and with the delete confirmation.
// The test starts Xvfb and runs this program again on it with only StationsOnDisplay.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <filesystem>
#include <string>

#include "library/played_track.h"
#include "library/radio_station.h"
#include "platform/desktop/message_box_window_alert_presenter.h"
#include "stations/radio_stations_view.h"
#include "stations/station_detail_pane.h"
#include "stations/station_editor_sheet.h"
#include "stations/station_list_model.h"
#include "stations_fixture.h"
#include "screenshot_run.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

using namespace stations;

// Names the environment variable for the screenshot folder, shared by the launching test,
// ShotFolder and the registration below.
constexpr char kFolderVariable[] = "TOVALUNE_STATIONS_SCREENSHOTS";
// The file names the display run must leave behind, passed to takeScreenshotsOnDisplay together
// with the folder variable.
const std::vector<std::string> kShots = {
    "editor-empty.png",         "editor-warning.png",        "station-list.png",   "station-list-dark.png",
    "detail-directory.png",     "detail-hand-added.png",     "window-empty.png",   "window-no-search-hits.png",
    "window-delete-confirm.png", "detail-hand-added-dark.png",
};

TEST(StationsScreenshots, TheWindowsAreDrawnAndKept)
{
    // Runs only the tests matching StationsOnDisplay.* on the display and checks the listed files.
    takeScreenshotsOnDisplay("StationsOnDisplay.*", kFolderVariable, kShots);
}

// ---- The run on the display ----

class StationsOnDisplay : public WidgetTest {
protected:
    // StationsOnDisplay is registered through registerOnDisplay rather than TEST_F, so it defines
    // TestBody itself.
    void TestBody() override;

    void save(QWidget& widget, const std::string& name) { shots_.save(widget, name); }

    ShotFolder shots_{kFolderVariable};
};

void StationsOnDisplay::TestBody()
{
    // One style for every shot, so the pixels do not depend on the host's default style.
    ShotFolder::useFusionStyle();
    FakePlayerState player;
    StationsNavigation navigation;
    platform::MessageBoxWindowAlertPresenter alerts;
    // Each call builds a new window that reads the container, player and palette as they are at
    // that moment. Opening a URL does nothing, and cloud sync reports unavailable.
    const auto makeView = [&] {
        auto view = std::make_unique<RadioStationsView>(
            RadioStationsServices{.container = *container_,
                                  .player = player,
                                  .navigation = navigation,
                                  .alerts = alerts,
                                  .cloudSyncState = [] { return CloudSyncState::unavailable; },
                                  .openURL = [](const std::string&) {},
                                  .directoryWebsite = *net::Url::parse("https://www.radio-browser.info/")},
            RadioStationsActions{});
        view->resize(RadioStationsView::kContentSize);
        view->setWindowTitle("Radio Stations");
        return view;
    };

    // Editor sheet.
    QWidget host;
    host.resize(600, 300);
    host.show();
    // No save callback is given; the sheet is only drawn.
    auto* editor = new StationEditorSheet("Add Station", "", "", {}, &host);
    save(*editor, "editor-empty.png");
    editor->nameField().setText("Late Night Talk");
    editor->streamURLField().setText("ftp://stream.example/talk");
    // Lets the warning appear before adjustSize, so the sheet grows to include it.
    QCoreApplication::processEvents();
    editor->adjustSize();
    save(*editor, "editor-warning.png");
    editor->close();

    // An empty window, then a library with a station in every state.
    {
        // The inner scope destroys the empty window before any station is added.
        auto view = makeView();
        save(*view, "window-empty.png");
    }
    // This station fills every directory field and has a suggested stream and disputed titles, so
    // the directory detail shot shows each row.
    auto playing = addStation("Radio Paradise", "https://stream.example/paradise", 0);
    playing->setDirectoryStationUUID("uuid-paradise");
    playing->setDirectoryCountry("United States");
    playing->setDirectoryLanguage("english");
    playing->setDirectoryCodec("AAC");
    playing->setDirectoryBitrate(320);
    playing->setDirectoryTagsString("eclectic, rock, world");
    playing->setDirectoryHomepageURLString("https://radioparadise.example/home");
    playing->setDirectoryLastCheckOK(true);
    playing->setDirectoryLastCheckAt(StoreDate{std::chrono::seconds{1'735'000'000}});
    playing->setDirectoryRefreshedAt(StoreDate{std::chrono::seconds{1'735'100'000}});
    playing->setDirectoryResolvedURLString("https://stream.example/paradise-320");
    playing->setPublishesTrackTitles(true);
    // Its titles often disagree with what identification heard.
    playing->setMetadataSource(StationMetadataSource::icy);
    // One over the threshold, so the often-disputed state applies.
    playing->setMetadataDisputes(RadioStation::kOftenDisputedThreshold + 1);
    auto hidden = addStation("Jazz & Blues Café", "https://stream.example/jazz", 1);
    // Hidden from the menu. The stations after it cover an ftp address, a failed directory check,
    // an empty address with markup in the name, and a name and path too long for the row.
    hidden->setIsEnabled(false);
    addStation("Late Night Talk", "ftp://stream.example/talk", 2);
    auto failed = addStation("Deutschlandfunk", "https://stream.example/dlf", 3);
    failed->setDirectoryStationUUID("uuid-dlf");
    failed->setDirectoryCountry("Germany");
    failed->setDirectoryLastCheckOK(false);
    addStation("No Address <b>yet</b>", "", 4);
    addStation("A station with a very long name that does not fit into the row at all",
               "https://stream.example/a/very/long/path/that/is/elided/in/the/middle/of/the/line/stream.mp3", 5);
    // The setters above changed stations after addStation had saved them, so they are saved again
    // before any view reads the store.
    ASSERT_TRUE(context().save().ok());
    // Makes the first station current and playing before any window is built from the player.
    player.set(*playing, PlaybackStatus::playing("Radio Paradise"));

    auto view = makeView();
    // Selects the second row, so the list shot shows a selection.
    view->stationList().setCurrentIndex(view->listModel().index(1));
    save(*view, "station-list.png");
    {
        // The palette is set before the view is built, so its widgets start dark. Afterwards the
        // style's standard palette is restored, so later shots are light.
        QApplication::setPalette(darkPalette());
        auto dark = makeView();
        save(*dark, "station-list-dark.png");
        // The selected sidebar row with its symbol and hidden marker.
        dark->setSelection(StationsSelection::station(hidden->persistentModelID()));
        save(*dark, "detail-hand-added-dark.png");
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    // No station matches this search, which shows the no-hits state. The field is cleared
    // afterwards.
    view->searchField().setText("classical");
    save(*view, "window-no-search-hits.png");
    view->searchField().clear();

    view->setSelection(StationsSelection::station(playing->persistentModelID()));
    save(*view, "detail-directory.png");
    view->setSelection(StationsSelection::station(hidden->persistentModelID()));
    save(*view, "detail-hand-added.png");

    // The confirmation is a window of its own over the window.
    context().insert(PlayedTrack::make(
        PlayedTrack::Fields{.displayTitle = "Song", .station = hidden, .stationName = hidden->name()}));
    ASSERT_TRUE(context().save().ok());
    view->move(0, 0);
    view->requestDelete(hidden);
    QWidget* box = nullptr;
    // Pumps Qt events until a visible QMessageBox has a native window that is exposed, keeping the
    // last one found.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->inherits("QMessageBox") && window->isVisible() && window->windowHandle() != nullptr &&
                window->windowHandle()->isExposed())
                box = window;
        }
        return box != nullptr;
    }));
    // Without a window manager the screen may keep stale pixels: compose the two windows.
    QPixmap screen = view->grab();
    {
        QPainter painter(&screen);
        // The box is drawn at its offset from the view's top-left corner, both taken from
        // top-level geometry.
        painter.drawPixmap(box->geometry().topLeft() - view->geometry().topLeft(), box->grab());
    }
    ASSERT_TRUE(screen.save(shots_.path("window-delete-confirm.png")));
}

// Registers the display test during static initialization; the bool exists only to force that call
// to run.
const bool kStationsOnDisplayRegistered = registerOnDisplay<WidgetTest, StationsOnDisplay>(
    kFolderVariable, "StationsOnDisplay", "DrawsTheStationWindows", __FILE__, __LINE__);

}  // namespace
}  // namespace tovalune::test
