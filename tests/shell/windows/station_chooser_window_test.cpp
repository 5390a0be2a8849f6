// The first-run chooser window with its real content and the bundled suggestions: its
// footer buttons close it and lead to the Radio Stations window where they should.

#include <gtest/gtest.h>

#include <QPushButton>

#include "library/resource_locator.h"
#include "shell/windows/station_chooser_window_content.h"
#include "shell/windows/stations_window_content.h"
#include "stations/radio_stations_view.h"
#include "stations/station_chooser_view.h"
#include "stations/suggested_station_model.h"
#include "shell/tray/status_bar_fixture.h"

namespace tovalune::test {
namespace {

// Fixture that pairs the real chooser content with the real Radio Stations content, so a footer
// button's route can be checked on the window it opens. The suggestions are loaded from the
// bundled resources folder, and the row-count check in click relies on that.
class StationChooserWindow : public StatusBarFixture {
protected:
    StationChooserWindow()
    {
        windowContents.stations = stationsContent(urlOpener);
        windowContents.stationChooser = makeStationChooserContent;
        loadSuggestions = [] { return SuggestedStations::load(ResourceLocator::inFolder(TOVALUNE_RESOURCES_DIR)); };
    }

    // Shows the chooser and clicks one of its footer buttons.
    void click(const char* button)
    {
        // The chooser is shown again on each call, so one test can press several footer buttons in
        // turn. Every button is expected to close the chooser.
        controller->showStationChooser();
        QWidget* window = controller->windows().window(AppWindows::Kind::stationChooser);
        ASSERT_NE(window, nullptr);
        auto* chooser = window->findChild<stations::StationChooserView*>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_GT(chooser->listModel().rowCount(), 0) << "the bundled suggestions are listed";
        auto* found = chooser->findChild<QPushButton*>(button);
        ASSERT_NE(found, nullptr) << button;
        found->click();
        // The window's closed state is read only after the main thread's queued work has run.
        mainThread.runPending();
        EXPECT_EQ(controller->windows().window(AppWindows::Kind::stationChooser), nullptr) << "closed";
    }

    stations::RadioStationsView* stationsView() const
    {
        QWidget* window = controller->windows().window(AppWindows::Kind::stations);
        // A hidden Radio Stations window counts as absent, so a button that leads nowhere yields
        // null here.
        return window != nullptr && window->isVisible() ? window->findChild<stations::RadioStationsView*>() : nullptr;
    }
};

TEST_F(StationChooserWindow, SkipFindMoreAndAddManually)
{
    makeController();
    // Skip closes the chooser without opening the Radio Stations window.
    click("chooserSkip");
    EXPECT_EQ(stationsView(), nullptr);

    // Find More opens the Radio Stations window on its directory browser page.
    click("chooserFindMore");
    ASSERT_NE(stationsView(), nullptr);
    EXPECT_EQ(stationsView()->page(), stations::RadioStationsView::Page::browser);
    EXPECT_NE(stationsView()->browser(), nullptr);

    // Add Manually opens the Radio Stations window with the add sheet already up.
    click("chooserAddManually");
    ASSERT_NE(stationsView(), nullptr);
    EXPECT_NE(stationsView()->editorSheet(), nullptr) << "the add sheet is open";
}

}  // namespace
}  // namespace tovalune::test
