// The tray menu's "Radio Stations…" opens the real station window, and the shell's
// navigation requests reach it.

#include <gtest/gtest.h>

#include <QAction>
#include <QListView>

#include "shell/stations_window_content.h"
#include "stations/radio_stations_view.h"
#include "stations/station_editor_sheet.h"
#include "stations/station_list_model.h"
#include "status_bar_fixture.h"

namespace tovalune::test {
namespace {

// Uses the program's real stations content factory, so the window holds a genuine
// RadioStationsView.
class StationsWindowRoute : public StatusBarFixture {
protected:
    StationsWindowRoute() { windowContents.stations = makeStationsContent; }

    // Returns null while no stations window exists, so tests can assert on it before
    // dereferencing.
    stations::RadioStationsView* view()
    {
        QWidget* window = controller->windows().window(AppWindows::Kind::stations);
        return window != nullptr ? window->findChild<stations::RadioStationsView*>() : nullptr;
    }
};

TEST_F(StationsWindowRoute, TheMenuCommandOpensTheStationList)
{
    // A single station at position 0 gives the list model exactly one row.
    addStation("Jazz", 0);
    makeController();
    QAction* action = findAction(openMenu(), QStringLiteral("Radio Stations…"));
    ASSERT_NE(action, nullptr);
    closeMenu();
    action->trigger();
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(view()->page(), stations::RadioStationsView::Page::stationList);
    EXPECT_EQ(view()->listModel().rowCount(), 1);

    // A manual-add request posted to the shell's navigation reaches the open window, which opens
    // its editor sheet. The request is consumed, leaving none pending.
    controller->stationsNavigation().post(stations::StationsNavigation::Destination::manualAdd);
    ASSERT_NE(view()->editorSheet(), nullptr);
    EXPECT_FALSE(controller->stationsNavigation().request());
}

}  // namespace
}  // namespace tovalune::test
