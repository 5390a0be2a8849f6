// A song notification's body opens the Playback History window on the song's entry: the
// shell's notification route posts a focus request that the real window content carries out.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>

#include <chrono>
#include <string>

#include "history/playback_history_view.h"
#include "library/played_track.h"
#include "shell/program/notification_action_route.h"
#include "shell/windows/playback_history_window_content.h"
#include "shell/tray/status_bar_fixture.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

class HistoryFocusRoute : public StatusBarFixture {
protected:
    HistoryFocusRoute()
    {
        windowContents.playbackHistory = playbackHistoryContent(
            {.defaults = platform::UserDefaults::inMemory(mainThread), .opener = urlOpener});
    }

    // 40 entries on "Radio Z" an hour apart, then one on "Radio X"; the notification
    // identifiers are "entry-<n>".
    void addEntries()
    {
        const auto start = platform::toStoreDate(std::chrono::system_clock::now()) - std::chrono::hours(48);
        for (int i = 0; i <= 40; ++i) {
            container->mainContext().insert(PlayedTrack::make(PlayedTrack::Fields{
                .displayTitle = "Song " + std::to_string(i),
                .stationName = i == 40 ? "Radio X" : "Radio Z",
                .firstHeardAt = start + std::chrono::hours(i),
                .notificationIdentifier = "entry-" + std::to_string(i),
            }));
        }
        ASSERT_TRUE(container->mainContext().save().ok());
    }

    void openSongNotification(const std::string& identifier)
    {
        performNotificationRoute(routeNotificationAction({.identifier = "default", .trackIdentifier = identifier}),
                                 *controller);
    }

    PlaybackHistoryView& view()
    {
        QWidget* window = controller->windows().window(AppWindows::Kind::playbackHistory);
        EXPECT_NE(window, nullptr);
        auto* view = window->findChild<PlaybackHistoryView*>();
        EXPECT_NE(view, nullptr);
        return *view;
    }

    std::string selectedTitle()
    {
        const auto& id = view().list().selectedTrackID();
        if (!id)
            return {};
        auto entry = container->mainContext().model<PlayedTrack>(*id);
        return entry ? entry->displayTitle() : std::string();
    }

    // The selected row ends up centred in the list (the scroll follows a turn later).
    void expectSelectedRowCentred()
    {
        QTreeView& tree = view().list().view();
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return tree.verticalScrollBar()->value() > 0; }));
        const QRect row = tree.visualRect(tree.currentIndex());
        EXPECT_NEAR(row.center().y(), tree.viewport()->height() / 2, row.height());
    }
};

TEST_F(HistoryFocusRoute, PostedBeforeTheWindowExistsIsHandledOnFirstShow)
{
    addEntries();
    makeController();
    openSongNotification("entry-20");
    EXPECT_EQ(selectedTitle(), "Song 20");
    EXPECT_EQ(controller->playbackHistoryNavigation().focusRequest(), std::nullopt) << "consumed";
    expectSelectedRowCentred();
}

TEST_F(HistoryFocusRoute, SwitchesToAllStationsAndClearsTheSearchEveryTime)
{
    addEntries();
    makeController();
    controller->showPlaybackHistory();
    view().setSelection(StationSelection::station("Radio X"));
    view().searchField().setText("song 40");

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        view().list().setSelectedTrackID(std::nullopt);
        openSongNotification("entry-12");
        EXPECT_EQ(view().selection(), StationSelection::all());
        EXPECT_EQ(view().searchField().text(), "");
        EXPECT_EQ(selectedTitle(), "Song 12");
        EXPECT_EQ(controller->playbackHistoryNavigation().focusRequest(), std::nullopt);
    }
    expectSelectedRowCentred();

    // An identifier without an entry only shows the window.
    openSongNotification("gone");
    EXPECT_EQ(selectedTitle(), "Song 12");
}

} // namespace
} // namespace tovalune::test
