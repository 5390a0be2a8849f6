// The tray menu's "Radio Stations…" opens the real station window, and the shell's
// navigation requests reach it.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListView>

#include "shell/windows/stations_window_content.h"
#include "stations/radio_stations_view.h"
#include "stations/station_editor_sheet.h"
#include "stations/station_list_model.h"
#include "shell/tray/status_bar_fixture.h"

namespace tovalune::test {
namespace {

// The real Radio Stations content is given the fixture's URL opener, so the website links it shows
// can be checked on that opener.
class StationsWindowRoute : public StatusBarFixture {
protected:
    StationsWindowRoute() { windowContents.stations = stationsContent(urlOpener); }

    stations::RadioStationsView* view()
    {
        QWidget* window = controller->windows().window(AppWindows::Kind::stations);
        // Unlike a visibility check, this finds the view even in a hidden window, so tests assert
        // visibility separately.
        return window != nullptr ? window->findChild<stations::RadioStationsView*>() : nullptr;
    }

    // As the user does: through the tray menu's "Radio Stations…".
    stations::RadioStationsView* openWindow()
    {
        // Returns null when the menu has no such item, so callers assert on the result. The menu
        // is closed before the action fires, as it is when a user picks an item.
        QAction* action = findAction(openMenu(), QStringLiteral("Radio Stations…"));
        if (action == nullptr)
            return nullptr;
        closeMenu();
        action->trigger();
        return view();
    }
};

TEST_F(StationsWindowRoute, TheMenuCommandOpensTheStationList)
{
    // The station is stored before the controller exists, so the window's list shows exactly this
    // one row.
    addStation("Jazz", 0);
    makeController();
    ASSERT_NE(openWindow(), nullptr);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(view()->page(), stations::RadioStationsView::Page::stationList);
    EXPECT_EQ(view()->listModel().rowCount(), 1);

    // The request is posted after the window is open. The open view takes it, shows the add sheet
    // and consumes it, leaving no pending request.
    controller->stationsNavigation().post(stations::StationsNavigation::Destination::manualAdd);
    ASSERT_NE(view()->editorSheet(), nullptr);
    EXPECT_FALSE(controller->stationsNavigation().request());
}

// Links go to the program's opener, which reports whether anything took them.
TEST_F(StationsWindowRoute, StationLinksOpenThroughTheProgramsOpener)
{
    const auto jazz = addStation("Jazz", 0);
    // The query with two parameters must reach the opener unchanged.
    jazz->setDirectoryHomepageURLString("https://jazz.example/home?a=1&b=2");
    // Saved before the controller is built, so the view reads the homepage from the store.
    ASSERT_TRUE(container->mainContext().save().ok());
    makeController();
    ASSERT_NE(openWindow(), nullptr);
    view()->setSelection(stations::StationsSelection::station(jazz->persistentModelID()));
    auto* website = view()->findChild<QLabel*>(QStringLiteral("stationWebsite"));
    ASSERT_NE(website, nullptr);
    // The link text is ignored: the opener receives the selected station's homepage instead.
    Q_EMIT website->linkActivated(QStringLiteral("link"));
    EXPECT_EQ(urlOpener.opened, std::vector<std::string>{"https://jazz.example/home?a=1&b=2"});
}

}  // namespace
}  // namespace tovalune::test
