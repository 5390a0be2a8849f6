/*
 * Tests the pieces of a station list row. These are the free functions that build a row's
 * location, technical and warning lines, the delegate that maps clicks on a row's painted parts to
 * StationRowActions, the menus built from a row's StationRowFlags, and the list model's drag and
 * drop. The fixture loads two stations with a StationRowContext into StationListModel, which
 * derives per-station flags such as move permissions and current-station state. The delegate and
 * menu builders both read those flags. Clicks are aimed using StationRowLayout, so each one lands
 * on the centre of a part.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QMimeData>

#include <string>
#include <vector>

#include "library/radio_station.h"
#include "stations/station_list_model.h"
#include "stations/station_row_content.h"
#include "stations/station_row_delegate.h"
#include "stations/station_row_layout.h"
#include "stations/station_row_menus.h"
#include "stations_fixture.h"

namespace tovalune::test {
namespace {

using namespace stations;

TEST(StationRowContent, LinesAndWarningMarker)
{
    // Each case changes a fresh station in setUp and states the expected location line, the text
    // that must come before the track info description on the technical line, and the warning if
    // there is one.
    struct Case {
        const char* what;
        std::function<void(RadioStation&)> setUp;
        std::string location;
        std::string technicalPrefix;
        std::optional<std::string> warning;
    };
    const std::string dot = " \u00B7 ";
    // The location line joins the directory country and language when they are set. Otherwise it
    // shows the stream URL untrimmed, or "No stream URL" when the URL is empty.
    const std::vector<Case> cases = {
        {"directory location", [](RadioStation& s) {
             s.setDirectoryCountry("Germany");
             s.setDirectoryLanguage("german");
         }, "Germany" + dot + "german", "", std::nullopt},
        {"stream URL untrimmed", [](RadioStation& s) { s.setStreamURLString(" https://a.example/x "); },
         " https://a.example/x ", "", std::nullopt},
        {"no stream URL", [](RadioStation& s) { s.setStreamURLString(""); }, "No stream URL", "",
         "The stream URL is not valid"},
        {"FTP URL", [](RadioStation& s) { s.setStreamURLString("ftp://a.example/x"); }, "ftp://a.example/x", "",
         "The stream URL is not valid"},
        {"failed last check", [](RadioStation& s) { s.setDirectoryLastCheckOK(false); }, "https://a.example/x", "",
         "Radio Browser's last check failed"},
        {"passed last check", [](RadioStation& s) { s.setDirectoryLastCheckOK(true); }, "https://a.example/x", "",
         std::nullopt},
        {"codec, bitrate, HLS", [](RadioStation& s) {
             // Codec, bitrate with " kbps" and HLS each end with the separator, so the track info
             // description follows directly after them.
             s.setDirectoryCodec("MP3");
             s.setDirectoryBitrate(128);
             s.setDirectoryIsHLS(true);
         }, "https://a.example/x", "MP3" + dot + "128 kbps" + dot + "HLS" + dot, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new station per case keeps one case's setters from leaking into the next.
        auto station = RadioStation::make(RadioStation::Fields{.name = "A", .streamURLString = "https://a.example/x"});
        c.setUp(*station);
        EXPECT_EQ(stationLocationLine(*station), c.location);
        // The technical line is the station's track info description with the case's prefix in
        // front; an empty prefix means no format data.
        EXPECT_EQ(stationTechnicalLine(*station), c.technicalPrefix + station->trackInfoDescription());
        EXPECT_EQ(stationWarning(*station), c.warning);
    }
}

class StationRowTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The first name holds markup, to check that actions receive the name unchanged. The
        // second station has an ftp address, and its play part records nothing.
        first_ = addStation("Jazz <b>x</b>", "https://a.example/jazz", 0);
        second_ = addStation("Talk", "ftp://a.example/talk", 1);
        actions_.open = [this](const auto& s) { calls_.push_back("open " + s->name()); };
        actions_.playOrStop = [this](const auto& s) { calls_.push_back("playOrStop " + s->name()); };
        actions_.move = [this](const auto& s, int offset) {
            calls_.push_back("move " + s->name() + " " + std::to_string(offset));
        };
        actions_.edit = [this](const auto& s) { calls_.push_back("edit " + s->name()); };
        actions_.requestDelete = [this](const auto& s) { calls_.push_back("delete " + s->name()); };
        actions_.save = [this] { calls_.push_back("save"); };
        view_.setModel(&model_);
        // The view is the delegate's Qt parent, so the delegate is deleted along with view_.
        delegate_ = new StationRowDelegate(model_, actions_, view_);
        view_.setItemDelegate(delegate_);
        view_.resize(700, 300);
        // The model is loaded before the view is shown, so rows exist when the view first lays
        // out.
        show(true);
        view_.show();
    }

    // Reloads both stations with a fresh context. The first and last IDs tell the model where the
    // list ends, so the first row's Move Up is off, and canReorder false turns off every move.
    void show(bool canReorder, std::optional<platform::PersistentIdentifier> current = std::nullopt)
    {
        StationRowContext context;
        context.canReorder = canReorder;
        context.currentStationID = current;
        context.firstStationID = first_->persistentModelID();
        context.lastStationID = second_->persistentModelID();
        model_.setStations({first_, second_}, context);
    }

    QRect rowRect(int row) const { return view_.visualRect(model_.index(row)); }

    std::vector<std::string> menuItems(QMenu& menu)
    {
        std::vector<std::string> items;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            items.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        }
        return items;
    }

    std::shared_ptr<RadioStation> first_;
    std::shared_ptr<RadioStation> second_;
    StationRowActions actions_;
    StationListModel model_;
    QListView view_;
    StationRowDelegate* delegate_ = nullptr;
    std::vector<std::string> calls_;
};

TEST_F(StationRowTest, AClickOnEachPartCallsItsAction)
{
    const QRect row = rowRect(0);
    // Computes the parts' rectangles for row 0; clicking each centre hits that part.
    const StationRowLayout layout = StationRowLayout::of(row, false);
    click(*view_.viewport(), layout.details.center());
    click(*view_.viewport(), layout.playStop.center());
    EXPECT_EQ(calls_, (std::vector<std::string>{"open Jazz <b>x</b>", "playOrStop Jazz <b>x</b>"}));

    calls_.clear();
    click(*view_.viewport(), layout.menu.center());
    // A click on the menu part opens a menu that the delegate keeps and exposes through openMenu.
    ASSERT_NE(delegate_->openMenu(), nullptr);
    EXPECT_EQ(menuItems(*delegate_->openMenu()),
              (std::vector<std::string>{"Edit…", "Move Up (off)", "Move Down", "Delete…"}));
    // Triggers each enabled item in order. Move Down reaches the move action with offset 1.
    for (QAction* action : delegate_->openMenu()->actions()) {
        if (action->isEnabled() && !action->isSeparator())
            action->trigger();
    }
    EXPECT_EQ(calls_, (std::vector<std::string>{"edit Jazz <b>x</b>", "move Jazz <b>x</b> 1", "delete Jazz <b>x</b>"}));

    // An unplayable station's play button does nothing.
    calls_.clear();
    // Row 1 has the ftp address, so clicking its play part records nothing.
    click(*view_.viewport(), StationRowLayout::of(rowRect(1), true).playStop.center());
    EXPECT_TRUE(calls_.empty());
}

TEST_F(StationRowTest, UntickingShowInMenuSavesOnce)
{
    const StationRowLayout layout = StationRowLayout::of(rowRect(0), false);
    // Clicking the checkbox sets isEnabled to false and saves once. The tool tip then describes
    // the hidden state.
    click(*view_.viewport(), layout.checkbox.center());
    EXPECT_FALSE(first_->isEnabled());
    EXPECT_EQ(calls_, std::vector<std::string>{"save"});
    EXPECT_EQ(StationRowDelegate::toolTip(StationRowDelegate::Part::checkbox, *first_, model_.flags(*first_)),
              "Hidden from the menu");
}

TEST_F(StationRowTest, WhileSearchingNothingCanMove)
{
    // canReorder false stands for a search filtering the list.
    show(false);
    const StationRowFlags flags = model_.flags(*first_);
    EXPECT_FALSE(flags.canMoveUp || flags.canMoveDown || flags.canReorder);
    // Dragging is also turned off in the Qt item flags, not just in the row flags.
    EXPECT_FALSE(model_.flags(model_.index(0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_EQ(StationRowDelegate::toolTip(StationRowDelegate::Part::handle, *first_, flags),
              "Reordering is unavailable while searching");
    // The actions menu has the same four entries as the delegate's menu, with both moves off. The
    // context menu adds Play in front, which is off for this station.
    auto actionsMenu = makeStationActionsMenu(second_, model_.flags(*second_), actions_, nullptr);
    EXPECT_EQ(menuItems(*actionsMenu), (std::vector<std::string>{"Edit…", "Move Up (off)", "Move Down (off)", "Delete…"}));
    auto context = makeStationContextMenu(second_, model_.flags(*second_), actions_, nullptr);
    EXPECT_EQ(menuItems(*context),
              (std::vector<std::string>{"Play (off)", "Edit…", "Move Up (off)", "Move Down (off)", "Delete…"}));
}

TEST_F(StationRowTest, TheCurrentStationShowsStopWhateverTheStatus)
{
    // Makes the first station current with no player involved, so isPlaying stays false.
    show(true, first_->persistentModelID());
    const StationRowFlags flags = model_.flags(*first_);
    EXPECT_TRUE(flags.isCurrentStation);
    EXPECT_FALSE(flags.isPlaying);
    auto context = makeStationContextMenu(first_, flags, actions_, nullptr);
    // Being current is enough to get Stop in the menu and in the play part's tool tip. The details
    // part then reads "Connecting or buffering".
    EXPECT_EQ(menuItems(*context)[0], "Stop");
    EXPECT_EQ(StationRowDelegate::toolTip(StationRowDelegate::Part::playStop, *first_, flags), "Stop Jazz <b>x</b>");
    EXPECT_EQ(StationRowDelegate::toolTip(StationRowDelegate::Part::details, *first_, flags),
              "Connecting or buffering");
}

TEST(StationRowDrag, DroppedRowsGoToTheMoveAction)
{
    StationListModel model;
    std::vector<int> movedRows;
    int movedTo = -1;
    // Records the rows and the destination that the model hands to the move action.
    model.setMoveAction([&](std::vector<int> rows, int destination) {
        movedRows = rows;
        movedTo = destination;
    });
    auto a = RadioStation::make();
    auto b = RadioStation::make();
    auto c = RadioStation::make();
    model.setStations({a, b, c}, StationRowContext{});
    // The indexes are given out of order on purpose.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(2), model.index(0)}));
    // Row -1 on the root parent drops at the end of the list. The action receives the rows sorted
    // and destination 3, which is the row count, while dropMimeData itself is expected to return
    // false.
    EXPECT_FALSE(model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, {}));
    EXPECT_EQ(movedRows, (std::vector<int>{0, 2}));
    EXPECT_EQ(movedTo, 3);
}

}  // namespace
}  // namespace tovalune::test
