// Screenshots of Find Stations and the station chooser under a real X server (Xvfb), kept
// as test artefacts: the introduction, searching, results with a preview banner, a failed
// preview offering another stream, the unavailable directory, stale results, no results,
// and the chooser with the bundled suggestions while a preview runs and with the tool tip of
// a station that publishes no titles. The test starts Xvfb and runs this program again on it
// with only DirectoryOnDisplay.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPalette>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <filesystem>
#include <string>

#include "directory/directory_fixtures.h"
#include "directory/directory_records.h"
#include "directory_browser_fixture.h"
#include "library/resource_locator.h"
#include "stations/station_chooser_view.h"
#include "stations/suggested_station_delegate.h"
#include "support/recording_window_alerts.h"
#include "screenshot_run.h"
#include "support/tool_tip_shot.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using namespace stations;

// Names the environment variable for the output folder; the launcher test, the shot folder and the
// registration below all use it.
constexpr char kFolderVariable[] = "TOVALUNE_DIRECTORY_SCREENSHOTS";
// The ten files that TestBody saves, handed to the launcher.
const std::vector<std::string> kShots = {
    "browser-intro.png",       "browser-searching.png",   "browser-results-preview.png", "browser-results-dark.png",
    "browser-try-another.png", "browser-unavailable.png", "browser-stale-results.png",   "browser-no-results.png",
    "chooser-preview.png",     "chooser-no-titles-tip.png",
};

// Runs only the tests matching DirectoryOnDisplay.* on the display and collects the shots listed
// in kShots.
TEST(DirectoryScreenshots, FindStationsAndTheChooserAreDrawnAndKept)
{
    takeScreenshotsOnDisplay("DirectoryOnDisplay.*", kFolderVariable, kShots);
}

// ---- The run on the display ----

// Deutschlandfunk with three streams, then the kept directory answer.
std::vector<RadioBrowserStationGroup> results()
{
    // Every stream shares the name Deutschlandfunk and the same country, language and tags, so
    // they differ only in votes, URL and bitrate; dlf-3 has bitrate 0.
    const auto stream = [](std::string uuid, std::string url, std::int64_t votes, std::int64_t bitrate) {
        RadioBrowserStation record = RecordBuilder(std::move(uuid), "Deutschlandfunk", url)
                                         .checkedOK()
                                         .votes(votes)
                                         .codec("MP3")
                                         .bitrate(bitrate)
                                         .country("Germany", "DE")
                                         .language("german")
                                         .tags({"news", "culture", "talk", "public radio"});
        return record;
    };
    std::vector<RadioBrowserStationGroup> groups = {
        groupOf({stream("dlf-1", "https://dlf.example/mp3/128/stream.mp3", 900, 128),
                 stream("dlf-2", "https://dlf.example/mp3/64/stream.mp3", 400, 64),
                 stream("dlf-3", "https://dlf-backup.example/aac/stream", 100, 0)})};
    // Appends the groups from the stored stations_search.json answer after the Deutschlandfunk
    // group, which therefore comes first. value() is taken without a check, so the fixture must
    // decode.
    const auto records = decodeStations(directory_test::directoryFixture("stations_search.json"));
    for (auto& group : RadioBrowserStationGroup::group(records.value(), "", std::chrono::system_clock::now(), "en_US"))
        groups.push_back(std::move(group));
    return groups;
}

class DirectoryOnDisplay : public DirectoryBrowserTest {
protected:
    // TestBody is defined here and not through TEST_F, because registerOnDisplay below registers
    // this class by hand.
    void TestBody() override;

    void save(QWidget& widget, const std::string& name) { shots_.save(widget, name); }

    // Clears the name before typing, then waits past the 500 ms pause so that a request is pending
    // when the caller answers.
    void search(const QString& name)
    {
        browser->nameField().clear();
        typeName(name);
        wait(500ms);
    }

    ShotFolder shots_{kFolderVariable};
};

void DirectoryOnDisplay::TestBody()
{
    ShotFolder::useFusionStyle();
    browser->setWindowTitle("Find Stations");
    browser->resize(620, 560);
    save(*browser, "browser-intro.png");

    search("deutschlandfunk");
    save(*browser, "browser-searching.png");
    directory.answer(results());
    // results() puts Deutschlandfunk first, so front() is that group, and its first stream's URL
    // is the one the preview below plays.
    const RadioBrowserStationGroup dlf = browser->resultModel().results().front();
    player.preview(dlf.station.name, dlf.streams[0].resolvedURL.toString(), PlaybackStatus::playing(dlf.station.name));
    browser->resultList().setCurrentIndex(browser->resultModel().index(1));
    save(*browser, "browser-results-preview.png");
    {
        // Windows take the appearance they are made with.
        QApplication::setPalette(darkPalette());
        // This second browser has empty row actions because nothing in it is clicked. Restoring
        // the standard palette afterwards keeps the later windows light.
        StationDirectoryBrowserView dark(
            DirectoryBrowserServices{directory, mainThread, player, *net::Url::parse("https://directory.example/"), {}},
            DirectoryRowActions{});
        dark.resize(browser->size());
        dark.show();
        typeText(dark.nameField(), "deutschlandfunk");
        wait(500ms);
        directory.answer(results());
        dark.resultList().setCurrentIndex(dark.resultModel().index(1));
        save(dark, "browser-results-dark.png");
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    // Marks the same first stream as failed and makes row 0 current, for the try-another shot.
    player.preview(dlf.station.name, dlf.streams[0].resolvedURL.toString(),
                   PlaybackStatus::failed(dlf.station.name, "The stream did not start"));
    browser->resultList().setCurrentIndex(browser->resultModel().index(0));
    save(*browser, "browser-try-another.png");
    // Stops the preview so that no preview state carries into the later shots.
    player.stop();

    // The same request again fails: the last results stay, marked stale.
    typeName("x");
    pressKey(browser->nameField(), Qt::Key_Backspace);
    wait(500ms);
    directory.answer(RadioBrowserClientError::network("Could not connect to the server."));
    save(*browser, "browser-stale-results.png");

    // A new name with no kept results turns the same network failure into the unavailable area.
    search("jazz");
    directory.answer(RadioBrowserClientError::network("Could not connect to the server."));
    save(*browser, "browser-unavailable.png");

    search("zzzz");
    directory.answer(std::vector<RadioBrowserStationGroup>{});
    save(*browser, "browser-no-results.png");
    browser->hide();

    // The chooser with the bundled suggestions, one of them previewing.
    const auto suggestions = SuggestedStations::load(ResourceLocator::bundled());
    ASSERT_TRUE(suggestions);
    // Takes the set for "en" and "GB"; its preselected stations start ticked.
    const auto set = suggestions->bestSet("en", "GB");
    ASSERT_TRUE(set);
    std::set<std::string> ticked;
    for (const auto& station : set->preselectedStations())
        ticked.insert(station.stationUUID);
    RecordingWindowAlerts alerts;
    StationChooserView chooser(StationChooserServices{*container_, player, alerts}, *suggestions, set->id, ticked,
                               StationChooserActions{});
    chooser.setWindowTitle("Choose Stations");
    const SuggestedStation& previewed = set->stations.at(1);
    player.preview(previewed.name, previewed.url.toString(), PlaybackStatus::playing(previewed.name));
    save(chooser, "chooser-preview.png");

    // The "No song titles" note of a station that publishes none, with its tool tip.
    const std::vector<SuggestedStationRow> rows = chooser.listModel().rows();
    // Finds a row whose station publishes no titles; the assertion fails if the bundled set has
    // none.
    const auto silent = std::find_if(rows.begin(), rows.end(),
                                     [](const SuggestedStationRow& row) { return row.station.publishesTitles == false; });
    ASSERT_NE(silent, rows.end()) << "the bundled set has a station without titles";
    QListView& list = chooser.stationList();
    const QModelIndex index = chooser.listModel().index(static_cast<int>(silent - rows.begin()));
    // Scrolls the row into view and processes events, so visualRect gives its on-screen place
    // before the note's rect is computed.
    list.scrollTo(index);
    QCoreApplication::processEvents();
    QStyleOptionViewItem option;
    option.initFrom(&list);
    const QRect note = SuggestedStationDelegate::layoutOf(list.visualRect(index), *silent, option).note;
    ASSERT_FALSE(note.isEmpty());
    const QPixmap shot = grabWithToolTip(chooser, *list.viewport(), note.center());
    // A null pixmap is taken to mean that no tool tip appeared over the note.
    ASSERT_FALSE(shot.isNull()) << "the note shows a tool tip";
    ASSERT_TRUE(shot.save(shots_.path("chooser-no-titles-tip.png")));
}

// Registers DirectoryOnDisplay as DrawsFindStationsAndTheChooser so the DirectoryOnDisplay.*
// filter above selects it. The bool exists so that the call runs during static initialisation.
const bool kDirectoryOnDisplayRegistered = registerOnDisplay<DirectoryBrowserTest, DirectoryOnDisplay>(
    kFolderVariable, "DirectoryOnDisplay", "DrawsFindStationsAndTheChooser", __FILE__, __LINE__);

}  // namespace
}  // namespace tovalune::test
