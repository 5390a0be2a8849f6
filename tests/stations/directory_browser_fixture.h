/*
 * Builds a Find Stations browser over a scripted directory, a hand-advanced main thread and a fake
 * player, and records each row action it invokes so tests can assert on them. SetUp wires these
 * services and the action callbacks, then shows the view at 640×480. Tests type into its fields,
 * advance the clock with wait so that debounced work runs, and then answer the scripted
 * directory's pending requests by hand.
 */
#pragma once

// The directory browser offscreen with a scripted directory, a hand-driven clock and
// recorded row actions.

#include <QLineEdit>

#include <memory>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "directory/radio_browser_station_group.h"
#include "directory/record_builder.h"
#include "scripted_directory.h"
#include "stations/station_directory_browser_view.h"
#include "stations_fixture.h"

namespace tovalune::test {

using directory_test::RecordBuilder;

// Makes one group from the records with the locale fixed to en_US, so results do not depend on the
// host's settings.
inline RadioBrowserStationGroup groupOf(std::vector<RadioBrowserStation> records)
{
    return RadioBrowserStationGroup::makeGroup(std::move(records), "en_US");
}

class DirectoryBrowserTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The callbacks capture this, so the recorded vectors and counter must outlive the
        // browser; browser is declared last and is therefore destroyed first.
        browser = std::make_unique<stations::StationDirectoryBrowserView>(
            stations::DirectoryBrowserServices{directory, mainThread, player,
                                               *net::Url::parse("https://directory.example/"), {}},
            stations::DirectoryRowActions{
                .preview = [this](const RadioBrowserStation& record) { previews.push_back(record); },
                .stopPreview = [this] { ++stops; },
                .add = [this](const RadioBrowserStation& record) { added.push_back(record); },
            });
        browser->resize(640, 480);
        browser->show();
    }

    void typeName(const QString& text) { typeText(browser->nameField(), text); }
    // Clears the field with a key press over the whole selection, the same path a user's edit
    // takes.
    void clearName()
    {
        browser->nameField().selectAll();
        pressKey(browser->nameField(), Qt::Key_Backspace);
    }
    // Debounced work in the view runs only when a test advances this clock, as the search tests
    // rely on.
    void wait(std::chrono::milliseconds duration) { mainThread.advance(duration); }
    const stations::DirectorySearchSession& session() const { return browser->session(); }

    ManualMainThread mainThread;
    ScriptedDirectory directory;
    FakePlayerState player;
    std::vector<RadioBrowserStation> previews;
    int stops = 0;
    std::vector<RadioBrowserStation> added;
    std::unique_ptr<stations::StationDirectoryBrowserView> browser;
};

}  // namespace tovalune::test
