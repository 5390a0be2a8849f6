/*
 * Drives the station detail pane through its public surface. Each test builds a StationDetailPane
 * with recording callbacks, passes it a station through setStation, then finds widgets by object
 * name to check labels, rows and which callbacks fired. The action lambdas push "action name"
 * strings into calls_, and the URL opener pushes into opened_, so a test compares those vectors
 * with the exact sequence it expects. Several tests change the station after setStation without
 * calling it again, so the pane must follow station changes by itself.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <string>
#include <vector>

#include "library/radio_station.h"
#include "stations/station_detail_pane.h"
#include "stations_fixture.h"

namespace tovalune::test {
namespace {

using namespace stations;

// Owns one pane per test. The pane is built after WidgetTest::SetUp, so the in-memory library
// exists before any station is added.
class StationDetailPaneTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        StationRowActions actions;
        // Each callback records its action and the station's name, so a test can check both which
        // button is wired to which action and the order of the calls.
        actions.playOrStop = [this](const auto& s) { calls_.push_back("playOrStop " + s->name()); };
        actions.edit = [this](const auto& s) { calls_.push_back("edit " + s->name()); };
        actions.requestDelete = [this](const auto& s) { calls_.push_back("delete " + s->name()); };
        actions.save = [this] { calls_.push_back("save"); };
        // The directory address passed here is the one the credit link must open. The last lambda
        // stands in for opening a URL outside the app and records instead.
        pane_ = std::make_unique<StationDetailPane>(actions, *net::Url::parse("https://directory.example/"),
                                                    [this](const std::string& url) { opened_.push_back(url); });
        // A fixed size and show() give the pane a real layout, so its children exist and are laid
        // out before the tests look them up.
        pane_->resize(700, 600);
        pane_->show();
    }

    template <class Widget = QWidget>
    Widget* part(const char* name) const
    {
        return pane_->widget() ? pane_->widget()->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
    }

    // Builds a library station with every directory field that the Location, Genres, Format,
    // Website and Directory rows read.
    std::shared_ptr<RadioStation> directoryStation()
    {
        auto station = addStation("Radio Eins", "https://a.example/eins");
        station->setDirectoryStationUUID("uuid-1");
        station->setDirectoryCountry("Germany");
        station->setDirectoryTagsString("rock, pop");
        station->setDirectoryCodec("MP3");
        station->setDirectoryHomepageURLString("https://www.eins.example/home");
        station->setDirectoryLastCheckOK(true);
        station->setDirectoryLastCheckAt(StoreDate{std::chrono::seconds{1'700'000'000}});
        return station;
    }

    std::unique_ptr<StationDetailPane> pane_;
    std::vector<std::string> calls_;
    std::vector<std::string> opened_;
};

TEST_F(StationDetailPaneTest, AHandAddedStationShowsItsFewRows)
{
    // A station with only a name and a stream URL gets the three basic rows and a "Internet radio
    // station" subtitle.
    auto station = addStation("Jazz", "https://a.example/jazz");
    pane_->setStation(station, false, false);
    EXPECT_EQ(pane_->rowLabels(), (QStringList{"Menu", "Stream", "Track info"}));
    EXPECT_EQ(part<QLabel>("stationSubtitle")->text(), "Internet radio station");
    EXPECT_EQ(part<QWidget>("stationWarning"), nullptr);
    QStringList texts;
    for (QLabel* label : pane_->widget()->findChildren<QLabel*>())
        texts << label->text();
    // With no metadata seen yet, the track info value shows a placeholder. On failure the joined
    // texts are printed so every label is visible.
    EXPECT_TRUE(texts.contains("Not known yet \u2014 play the station to find out")) << texts.join("|").toStdString();
    EXPECT_FALSE(texts.join("|").contains("Track info:")) << "the row's label is not repeated in its value";

    // Passing true as the second argument adds a Playback row and turns the play button's text
    // into Stop.
    pane_->setStation(station, true, false);
    EXPECT_EQ(pane_->rowLabels(), (QStringList{"Menu", "Stream", "Track info", "Playback"}));
    EXPECT_EQ(part<QPushButton>("stationPlayStop")->text(), "Stop");
    part<QPushButton>("stationPlayStop")->click();
    part<QPushButton>("stationEdit")->click();
    part<QPushButton>("stationDelete")->click();
    // Each button reports its station once, in the order the buttons were clicked.
    EXPECT_EQ(calls_, (std::vector<std::string>{"playOrStop Jazz", "edit Jazz", "delete Jazz"}));
}

TEST_F(StationDetailPaneTest, AnEmptyStreamURLNeedsAttention)
{
    // The name holds markup and the URL is empty, so one case covers both escaping and a missing
    // stream.
    auto station = addStation("<b>Empty</b>", "");
    pane_->setStation(station, false, false);
    EXPECT_EQ(part<QLabel>("stationTitle")->text(), "<b>Empty</b>");
    // Plain text format shows the tags literally instead of rendering them bold.
    EXPECT_EQ(part<QLabel>("stationTitle")->textFormat(), Qt::PlainText);
    EXPECT_EQ(part<QLabel>("stationSubtitle")->text(), "Stream URL needs attention");
    // With no stream URL the play button is disabled, and a warning widget appears with a label
    // somewhere inside it.
    EXPECT_FALSE(part<QPushButton>("stationPlayStop")->isEnabled());
    ASSERT_NE(part<QWidget>("stationWarning"), nullptr);
    EXPECT_NE(part<QWidget>("stationWarning")->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively), nullptr);
    bool notConfigured = false;
    for (QLabel* label : pane_->widget()->findChildren<QLabel*>())
        notConfigured = notConfigured || label->text() == "Not configured";
    // The stream row's value reads "Not configured" when the URL is empty.
    EXPECT_TRUE(notConfigured);
}

TEST_F(StationDetailPaneTest, DirectoryDetailsChecksAndLinks)
{
    auto station = directoryStation();
    pane_->setStation(station, false, false);
    // Directory data adds Location, Genres, Format and Website between Stream and Track info, and
    // a Directory row at the end, in this fixed order.
    EXPECT_EQ(pane_->rowLabels(),
              (QStringList{"Menu", "Stream", "Location", "Genres", "Format", "Website", "Track info", "Directory"}));
    // The Website label shows only the host; the path is left out.
    EXPECT_TRUE(part<QLabel>("stationWebsite")->text().contains("www.eins.example"));
    EXPECT_FALSE(part<QLabel>("stationWebsite")->text().contains("/home"));
    // The emitted link text is a dummy. The opener still receives the full homepage address and
    // then the directory address from the constructor, so the pane opens its own stored addresses
    // and ignores the activated href.
    Q_EMIT part<QLabel>("stationWebsite")->linkActivated("link");
    Q_EMIT part<QLabel>("stationDirectoryCredit")->linkActivated("link");
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://www.eins.example/home", "https://directory.example/"}));

    // Re-reads every label on each call, so checks made after a station edit see the pane's
    // current state.
    const auto texts = [this] {
        QStringList all;
        for (QLabel* label : pane_->widget()->findChildren<QLabel*>())
            all << label->text();
        return all.join("|");
    };
    EXPECT_TRUE(texts().contains("Stream responded to the directory's last check"));
    EXPECT_TRUE(texts().contains("Checked "));

    // The station is changed in place, with no new setStation. The pane must pick up the failed
    // check itself and show both the failure title and its explanation.
    station->setDirectoryLastCheckOK(false);
    EXPECT_TRUE(texts().contains("Directory check failed"));
    EXPECT_TRUE(texts().contains("Radio Browser's most recent check could not reach this stream."));
    // A failed directory check only informs: the play button stays enabled.
    EXPECT_TRUE(part<QPushButton>("stationPlayStop")->isEnabled());

    // With both the result and the time cleared, the check row falls back to its no-data text and
    // the "Checked " time line disappears.
    station->setDirectoryLastCheckOK(std::nullopt);
    station->setDirectoryLastCheckAt(std::nullopt);
    EXPECT_TRUE(texts().contains("No stream check available"));
    EXPECT_FALSE(texts().contains("Checked "));
}

TEST_F(StationDetailPaneTest, WebsiteRowByHomepageAddress)
{
    auto station = addStation("A", "https://a.example/a");
    // The address has a scheme but no host, yet it still gets a Website row. The whole address is
    // shown because there is no host to shorten it to.
    station->setDirectoryHomepageURLString("http:about");
    pane_->setStation(station, false, false);
    ASSERT_NE(part<QLabel>("stationWebsite"), nullptr);
    EXPECT_TRUE(part<QLabel>("stationWebsite")->text().contains("http:about")) << "no host: the whole address";
    // A homepage that is not http(s) removes the Website row, again without another setStation.
    station->setDirectoryHomepageURLString("ftp://a.example/home");
    EXPECT_FALSE(pane_->rowLabels().contains("Website"));
}

TEST_F(StationDetailPaneTest, WebsiteToolTipReadsAsTheAddress)
{
    auto station = addStation("A", "https://a.example/a");
    // The query's ampersand would be read as the start of an entity if the tool tip were taken as
    // unescaped rich text. The check below renders the tip the way Qt does and demands the
    // original address back.
    station->setDirectoryHomepageURLString("https://a.example/home?x=1&y=2");
    pane_->setStation(station, false, false);
    ASSERT_NE(part<QLabel>("stationWebsite"), nullptr);
    // As a tool tip shows it: rich text only when it looks like rich text.
    const QString tip = part<QLabel>("stationWebsite")->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    EXPECT_EQ(shown.toPlainText().toStdString(), "https://a.example/home?x=1&y=2");
}

TEST_F(StationDetailPaneTest, UseUpdatedStreamURLWritesTheTextUnchangedAndSaves)
{
    auto station = directoryStation();
    // The refresh time is kept so the test can show that the button leaves it unchanged.
    const auto refreshed = StoreDate{std::chrono::seconds{1'700'000'500}};
    station->setDirectoryRefreshedAt(refreshed);
    // Differs from the stream URL only in the letter case of the host.
    station->setDirectoryResolvedURLString("https://A.example/eins");
    pane_->setStation(station, false, false);
    // The Suggested stream row appears because the whole string is compared case-sensitively.
    ASSERT_TRUE(pane_->rowLabels().contains("Suggested stream")) << "a change of letter case is a change";
    // Clicking copies the suggested text verbatim into the stream URL and saves exactly once. The
    // row then disappears because the two addresses now match.
    part<QPushButton>("stationUseUpdatedStreamURL")->click();
    EXPECT_EQ(station->streamURLString(), "https://A.example/eins");
    EXPECT_EQ(station->directoryRefreshedAt(), refreshed);
    EXPECT_EQ(station->name(), "Radio Eins");
    EXPECT_EQ(calls_, std::vector<std::string>{"save"});
    EXPECT_FALSE(pane_->rowLabels().contains("Suggested stream"));
}

TEST_F(StationDetailPaneTest, TheMenuCheckboxSavesOnlyOnChanges)
{
    auto station = addStation("Jazz", "https://a.example/jazz");
    pane_->setStation(station, false, false);
    // Loading the station sets the checkbox to its stored value without triggering a save.
    EXPECT_TRUE(calls_.empty()) << "the starting value does not save";
    EXPECT_EQ(part<QCheckBox>("stationShowInMenu")->text(), "Show this station in the tray menu");
    part<QCheckBox>("stationShowInMenu")->setFocus();
    // Unticking sets isEnabled to false on the station and saves once, and the box shows the new
    // value.
    part<QCheckBox>("stationShowInMenu")->click();
    EXPECT_FALSE(station->isEnabled());
    EXPECT_EQ(calls_, std::vector<std::string>{"save"});
    EXPECT_FALSE(part<QCheckBox>("stationShowInMenu")->isChecked());
}

}  // namespace
}  // namespace tovalune::test
