// The tray menu's "Settings…" opens the real Settings form, which follows the recorder; the
// window is kept as a screenshot, light and dark.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "library/cloud_sync_status.h"
#include "library/launch_mode.h"
#include "platform/cloud/unavailable_cloud_sync_backend.h"
#include "recording/broadcast_recorder.h"
#include "recording/broadcast_recorder_probe.h"
#include "shell/program/audd_token_place.h"
#include "shell/program/audd_token_refusal.h"
#include "support/wait_until.h"
#include "shell/program/song_identification_note.h"
#include "shell/windows/dark_appearance.h"
#include "shell/settings/settings_view.h"
#include "shell/settings/settings_window_content.h"
#include "shell/tray/status_bar_fixture.h"
#include "support/test_artifacts.h"

namespace tovalune::test {
namespace {

// Every song-note expectation below starts with this text. Any further note follows it after
// exactly one space, which is how each test builds the label text it expects.
constexpr std::string_view kSongTitlesNote = "Notifications are available only for stations with real song titles.";
// Expected when the token file is written with mode 0644, which lets group and others read it. The
// full label is the song-titles note, a space, then this text.
constexpr std::string_view kReadableByOthersNote =
    "Songs are not identified because others can read ~/.config/Tovalune/audd-token: run chmod 600 "
    "~/.config/Tovalune/audd-token and restart Tovalune.";
// Expected once the refusal helper has refused a token read from a file with owner-only mode 0600.
// The 0600 mode keeps the readable-by-others note out of the label.
constexpr std::string_view kRefusedTokenNote =
    "Songs are not identified because AudD refused the API token in ~/.config/Tovalune/audd-token: check the "
    "token there and restart Tovalune.";

// Plugs the real settings form into the tray controller. Tests change the fields below before
// calling makeController, because the content factory reads them through this when the window is
// built, not when the fixture is made.
class SettingsWindowRoute : public StatusBarFixture {
protected:
    SettingsWindowRoute()
    {
        // The lambda captures this. So the defaults, recorder, cloud status, launch mode and
        // callables it hands over must live as long as any settings window the controller builds.
        // As fixture members, they do.
        windowContents.settings = [this](const SettingsWindowContext&) {
            // The notification-service flag and the song note are passed as callables, not values.
            // A test can therefore flip hasNotificationService or replace askSongNote after
            // construction, and the next form sees the change. No notification centre is given.
            return makeSettingsContent(SettingsContentSources{
                .defaults = settingsDefaults,
                .mainThread = mainThread,
                .recorder = recorder,
                .cloudSync = *cloud,
                .launch = launch,
                .notificationCenter = nullptr,
                .hasNotificationService = [this] { return hasNotificationService; },
                .urlOpener = &urlOpener,
                .songIdentificationNote = [this] { return askSongNote(); },
            });
        };
    }

    // Goes through the tray menu as a user would. The menu is closed before the action fires. A
    // missing action is recorded as a failure, and the method still returns whatever settings
    // window the controller holds, normally null.
    QWidget* openSettingsFromTheMenu()
    {
        QAction* action = findAction(openMenu(), QStringLiteral("Settings…"));
        EXPECT_NE(action, nullptr);
        closeMenu();
        if (action != nullptr)
            action->trigger();
        return controller->windows().window(AppWindows::Kind::settings);
    }

    void saveScreenshot(QWidget& window, const char* name)
    {
        // Screenshots go under a shell subfolder of the artifacts folder. create_directories does
        // nothing when the folder already exists.
        const auto folder = testArtifactsFolder() / "shell";
        std::filesystem::create_directories(folder);
        // Ten rounds of event processing let queued layout and paint events run before the grab.
        // Otherwise the image could show the window half laid out.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        // A failed save fails this test through EXPECT_TRUE, but later checks in the test still
        // run.
        EXPECT_TRUE(window.grab().save(QString::fromStdString((folder / name).string())));
    }

    // The song notifications' note under the switch.
    std::string songNoteText(QWidget& window) const
    {
        auto* label = window.findChild<QLabel*>(QStringLiteral("trackNotificationsNote"));
        return label != nullptr ? label->text().toStdString() : std::string("<none>");
    }

    // In-memory defaults on the fixture's main thread, so each test starts with no stored
    // settings.
    std::shared_ptr<platform::UserDefaults> settingsDefaults = platform::UserDefaults::inMemory(mainThread);
    // True by default. The dark-screenshot test sets it false before makeController to get the
    // no-service warning.
    bool hasNotificationService = true;
    // Empty by default, so the label holds only the song-titles note. Setting it makes the form
    // append this text after a space.
    std::optional<std::string> songNote;
    // What the form asks for its song note each time it is shown.
    std::function<std::optional<std::string>()> askSongNote = [this] { return songNote; };
    // A real recorder. Starting a recording on it through the probe is what disables the form's
    // folder chooser.
    BroadcastRecorder recorder{mainThread};
    // Cloud status over a backend that offers no sync, with false as the third argument.
    std::shared_ptr<CloudSyncStatus> cloud =
        CloudSyncStatus::make(mainThread, std::make_shared<platform::UnavailableCloudSyncBackend>(), false);
    // Launch mode decided from fixed inputs: a single program argument, not under a test runner,
    // sync preference on, and no cloud sync on the system.
    LaunchMode launch = LaunchMode::decide(LaunchMode::Inputs{
        .arguments = {"tovalune"}, .runsUnderTestRunner = false, .syncPreferenceEnabled = true,
        .systemHasCloudSync = false});
};

TEST_F(SettingsWindowRoute, TheMenuCommandOpensTheFormThatFollowsTheRecorder)
{
    makeController();
    QWidget* window = openSettingsFromTheMenu();
    ASSERT_NE(window, nullptr);
    auto* view = window->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // The window opens at a fixed 560 by 590 size with its own title.
    EXPECT_EQ(window->size(), QSize(560, 590));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tovalune Settings"));
    saveScreenshot(*window, "settings.png");
    // With no song note, the label holds only the song-titles note.
    EXPECT_EQ(songNoteText(*window), kSongTitlesNote);

    auto* choose = view->findChild<QPushButton*>(QStringLiteral("chooseRecordingFolder"));
    ASSERT_NE(choose, nullptr);
    EXPECT_TRUE(choose->isEnabled());
    // The form follows the recorder while open. The chooser button is enabled until a recording
    // starts on the shared recorder, then disabled in the same window.
    BroadcastRecorderProbe::startRecording(recorder, "Jazz");
    EXPECT_FALSE(choose->isEnabled());
}

TEST_F(SettingsWindowRoute, DarkScreenshotWithTheNoServiceWarning)
{
    // Dark appearance is applied before makeController, so the window is built with the dark
    // palette.
    applyDarkAppearance(*qApp);
    hasNotificationService = false;
    // Track notifications are switched on while no notification service exists. Together these
    // make the form show its no-service warning, which the screenshot keeps.
    settingsDefaults->set(SettingsView::kTrackNotificationsKey, true);
    makeController();
    QWidget* window = openSettingsFromTheMenu();
    ASSERT_NE(window, nullptr);
    saveScreenshot(*window, "settings-dark.png");
}

// No recognition service: no song is identified, so the note says where the token goes.
TEST_F(SettingsWindowRoute, WithoutATokenTheSongNoteSaysWhereItGoes)
{
    songNote = "Songs are identified only with an AudD token: set it in the AUDD_API_TOKEN environment variable or "
               "in ~/.config/Tovalune/audd-token, readable only by you.";
    makeController();
    QWidget* window = openSettingsFromTheMenu();
    ASSERT_NE(window, nullptr);
    // The test-supplied note comes after the song-titles note, joined by one space.
    EXPECT_EQ(songNoteText(*window), std::string(kSongTitlesNote) + " " + *songNote);
    saveScreenshot(*window, "settings-without-token.png");
}

// The program's own note, asked each time the form is shown: a token file saved with the
// usual mode is named with the command that mends it.
TEST_F(SettingsWindowRoute, ATokenFileOthersCanReadIsNamedWithTheCommandThatMendsIt)
{
    // The token place is made before any file is written. So the first showing gives the
    // missing-token note.
    const AudDTokenPlace place;
    // The program's own note function is called with a null argument, so no refusal record is
    // consulted.
    askSongNote = [] { return songIdentificationNote(nullptr); };
    makeController();
    QWidget* window = openSettingsFromTheMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(songNoteText(*window), std::string(kSongTitlesNote) +
                                         " Songs are identified only with an AudD token: set it in the AUDD_API_TOKEN "
                                         "environment variable or in ~/.config/Tovalune/audd-token, readable only by "
                                         "you.");
    // Closing the window makes the next menu command show it again. Showing it again asks for the
    // note anew, so the file written next is seen without a new controller.
    window->close();

    // Mode 0644 leaves the file readable by group and others, which turns the note into the chmod
    // instruction.
    place.write("secret-token\n", 0644);
    window = openSettingsFromTheMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(songNoteText(*window), std::string(kSongTitlesNote) + " " + std::string(kReadableByOthersNote));
    saveScreenshot(*window, "settings-token-readable-by-others.png");
}

TEST_F(SettingsWindowRoute, DarkScreenshotOfATokenFileOthersCanRead)
{
    applyDarkAppearance(*qApp);
    const AudDTokenPlace place;
    // The file is written before the controller is made, so the first showing already carries the
    // chmod note.
    place.write("secret-token\n", 0644);
    askSongNote = [] { return songIdentificationNote(nullptr); };
    makeController();
    QWidget* window = openSettingsFromTheMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(songNoteText(*window), std::string(kSongTitlesNote) + " " + std::string(kReadableByOthersNote));
    saveScreenshot(*window, "settings-token-readable-by-others-dark.png");
}

// AudD refused the token from the file while Tovalune runs: the note says so the next time the
// form is shown, or brought back when it was left open (still the active window, or behind
// another), and where to check the token.
TEST_F(SettingsWindowRoute, ATokenAudDRefusedIsNamedWhereItCameFrom)
{
    // The three states the open window can be in when the refusal happens.
    enum class Meanwhile { closed, leftOpenAndActive, leftOpenBehindAnother };
    for (const Meanwhile meanwhile : {Meanwhile::closed, Meanwhile::leftOpenAndActive, Meanwhile::leftOpenBehindAnother}) {
        // Traces the state as a number, so a failure names which round broke.
        SCOPED_TRACE(static_cast<int>(meanwhile));
        // The token place and the refusal helper are declared inside the loop. Each round starts
        // from a fresh file and refusal state, and both go when the round ends.
        const AudDTokenPlace place;
        place.write("secret-token\n", 0600);
        AudDTokenRefusal refusal;
        // Captures refusal by reference. The controller that calls askSongNote is reset at the end
        // of each round, before refusal leaves scope.
        askSongNote = [&] { return songIdentificationNote(&refusal.sessions()); };
        makeController();
        QWidget* window = openSettingsFromTheMenu();
        ASSERT_NE(window, nullptr);
        // Before the refusal, an owner-only token file gives just the song-titles note.
        EXPECT_EQ(songNoteText(*window), kSongTitlesNote);
        // A second top-level widget, used only to take activation away in the third state. It is
        // destroyed at the end of each round.
        QWidget elsewhere;
        switch (meanwhile) {
        case Meanwhile::closed:
            window->close();
            break;
        case Meanwhile::leftOpenAndActive:
            // waitUntil polls the predicate. Processing events inside it lets the window system's
            // activation change reach the widget.
            ASSERT_TRUE(waitUntil([&] {
                QApplication::processEvents();
                return window->isActiveWindow();
            }));
            break;
        case Meanwhile::leftOpenBehindAnother:
            elsewhere.show();
            elsewhere.activateWindow();
            ASSERT_TRUE(waitUntil([&] {
                QApplication::processEvents();
                return !window->isActiveWindow();
            }));
            break;
        }

        ASSERT_TRUE(refusal.refuse());
        // In all three states the menu command hands back the same window object. A closed
        // settings window is kept and shown again, not rebuilt.
        EXPECT_EQ(openSettingsFromTheMenu(), window);
        // The note may change after the window comes back, so it is polled. On failure the
        // streamed text prints the last label seen.
        ASSERT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            return songNoteText(*window) == std::string(kSongTitlesNote) + " " + std::string(kRefusedTokenNote);
        })) << songNoteText(*window);
        // Only the closed round saves a screenshot, so the file is written once.
        if (meanwhile == Meanwhile::closed)
            saveScreenshot(*window, "settings-token-refused.png");
        // Tears the round down: hide the menu, destroy the controller, then flush deferred
        // deletions. Windows scheduled for deletion are then gone before the next round builds a
        // new controller on the same fixture.
        controller->menu().hide();
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SettingsWindowRoute, DarkScreenshotOfARefusedToken)
{
    applyDarkAppearance(*qApp);
    const AudDTokenPlace place;
    place.write("secret-token\n", 0600);
    AudDTokenRefusal refusal;
    // The refusal happens before the controller exists, so the very first showing already names
    // the refused token.
    ASSERT_TRUE(refusal.refuse());
    askSongNote = [&] { return songIdentificationNote(&refusal.sessions()); };
    makeController();
    QWidget* window = openSettingsFromTheMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(songNoteText(*window), std::string(kSongTitlesNote) + " " + std::string(kRefusedTokenNote));
    saveScreenshot(*window, "settings-token-refused-dark.png");
}

} // namespace
} // namespace tovalune::test
