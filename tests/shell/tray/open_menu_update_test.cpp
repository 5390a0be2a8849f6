// An open menu is updated in place: the actions that stand for the same items stay (a
// rebuilt QMenu closes under the pointer), and the shortcuts it shows work while it is open.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "status_bar_fixture.h"
#include "support/shown_tool_tip.h"

namespace tovalune::test {
namespace {

// Adds two helpers to the fixture. One publishes a title for a station the way the player does;
// the other delivers a key press directly to a menu.
class OpenMenu : public StatusBarFixture {
protected:
    void publishTitle(const RadioStation& station, const std::string& title)
    {
        player.setTrackTitle(title);
        TrackTitleUpdate update;
        update.stationID = station.persistentModelID();
        update.title = title;
        player.publishTrackUpdate(update);
        // Runs the queued main-thread work, so the controller has applied the update before the
        // caller inspects the menu.
        mainThread.runPending();
    }

    static void pressInMenu(QMenu& menu, int key, Qt::KeyboardModifiers modifiers)
    {
        // sendEvent delivers the press synchronously, so no real keyboard focus or window is
        // needed.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&menu, &press);
    }
};

TEST_F(OpenMenu, TitleChangesUpdateTheStationItemInPlace)
{
    auto jazz = addStation("Jazz", 1);
    addStation("Rock", 2);
    makeController();
    player.startPlaying(*jazz);
    mainThread.runPending();
    QMenu& menu = openMenu();
    // Keeps the action pointers. Any action replaced during a title change makes the comparison at
    // 171 fail.
    const QList<QAction*> before = menu.actions();

    for (int change = 1; change <= 10; ++change) {
        const std::string title = "Artist - Song " + std::to_string(change);
        publishTitle(*jazz, title);
        ASSERT_TRUE(menu.isVisible()) << "closed at title change " << change;
        EXPECT_EQ(menu.actions(), before) << "actions were replaced at title change " << change;
        EXPECT_EQ(visibleMenuLines(menu)[0], "Jazz — " + title + " [on]");
        // The first item's tool tip, once shown, must be the bare title without the station name.
        EXPECT_EQ(test::shownToolTip(menu.actions()[0]->toolTip()).toStdString(), title);
    }
}

TEST_F(OpenMenu, StationChangesInsertMoveAndRemoveOnlyTheirOwnItems)
{
    auto jazz = addStation("Jazz", 1);
    auto rock = addStation("Rock", 2);
    makeController();
    QMenu& menu = openMenu();
    QAction* jazzAction = menu.actions()[0];
    QAction* rockAction = menu.actions()[1];
    QAction* quitAction = menu.actions().back();

    // Blues (order 0) now sorts after Rock (order -1) and before Jazz (order 1). The save at 190
    // makes these edits visible to the controller.
    addStation("Blues", 0);
    rock->setSortOrder(-1);
    jazz->setName("Jazz & More");
    ASSERT_TRUE(container->mainContext().save().ok());
    player.startPlaying(*rock);
    mainThread.runPending();

    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(visibleMenuLines(menu)[0], "Rock [on]");
    EXPECT_EQ(visibleMenuLines(menu)[1], "Blues");
    // The ampersand appears doubled in the line's text.
    EXPECT_EQ(visibleMenuLines(menu)[2], "Jazz && More");
    EXPECT_EQ(menu.actions()[0], rockAction);
    EXPECT_EQ(menu.actions()[2], jazzAction);
    EXPECT_EQ(menu.actions().back(), quitAction);

    jazz->setIsEnabled(false);
    ASSERT_TRUE(container->mainContext().save().ok());
    // Disabling Jazz and a recording failure both reach the controller in one runPending. The
    // third line then reads "---", and Jazz's old action is gone from the menu.
    player.setRecordingState(BroadcastRecordingState::failed("disk full"));
    mainThread.runPending();
    EXPECT_EQ(visibleMenuLines(menu)[2], "---");
    EXPECT_FALSE(menu.actions().contains(jazzAction));
}

TEST_F(OpenMenu, ShortcutsWorkWhileItIsOpenAndCloseIt)
{
    makeController();
    QMenu& menu = openMenu();
    // Ctrl+Q requests quit once and closes the menu.
    pressInMenu(menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitRequests, 1);
    EXPECT_FALSE(menu.isVisible());

    QMenu& reopened = openMenu();
    // A bare Q and Ctrl+X leave the count at one and the menu open.
    pressInMenu(reopened, Qt::Key_Q, Qt::NoModifier);
    pressInMenu(reopened, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(quitRequests, 1) << "only the shown shortcuts act";
    EXPECT_TRUE(reopened.isVisible());
}

} // namespace
} // namespace tovalune::test
