// The status bar's windows: made once from their contents, hidden on close, brought back by
// the menu and its shortcuts; directory previews; revealing a saved recording.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "library/log/app_log.h"
#include "platform/desktop/file_manager1_revealer.h"
#include "platform/logsink/memory_log_sink.h"
#include "stations/station_player_state.h"
#include "stations/stations_navigation.h"
#include "shell/tray/status_bar_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

// Content factories that count what they made and keep the contexts they were given.
class Windows : public StatusBarFixture {
protected:
    Windows()
    {
        // Each factory bumps a counter under the same name the cases table uses and keeps its
        // context for later calls. The settings form has a fixed 560 by 590 size, so the window's
        // size and maximum can be checked against it.
        windowContents.stations = [this](const StationsWindowContext& context) {
            ++made["stations"];
            stationsContext.emplace(context);
            return std::make_unique<QLabel>(QStringLiteral("stations"));
        };
        windowContents.playbackHistory = [this](const PlaybackHistoryWindowContext& context) {
            ++made["history"];
            historyContext.emplace(context);
            return std::make_unique<QLabel>(QStringLiteral("history"));
        };
        windowContents.settings = [this](const SettingsWindowContext&) {
            ++made["settings"];
            auto form = std::make_unique<QWidget>();
            form->setFixedSize(560, 590);
            return form;
        };
        windowContents.about = [this] {
            ++made["about"];
            return std::make_unique<QLabel>(QStringLiteral("about"));
        };
    }

    QWidget* window(AppWindows::Kind kind) { return controller->windows().window(kind); }

    // The URL is dereferenced after parsing, so the argument must parse. The resolved address
    // equals the stream address, which is the one a preview plays.
    RadioBrowserStation record(const std::string& url = "https://directory.example/preview")
    {
        RadioBrowserStation station;
        station.stationUUID = "preview-uuid";
        station.name = "Preview FM";
        station.streamURL = *net::Url::parse(url);
        station.resolvedURL = station.streamURL;
        return station;
    }

    // Counts content made per window name. A missing name reads as zero.
    std::map<std::string, int> made;
    // Empty until the controller first asks the factory for that window's content.
    std::optional<StationsWindowContext> stationsContext;
    std::optional<PlaybackHistoryWindowContext> historyContext;
};

TEST_F(Windows, EachWindowIsMadeOnceAndClosingHidesIt)
{
    makeController();
    struct Case {
        std::string name;
        AppWindows::Kind kind;
        std::function<void()> show;
        std::string title;
        QSize size;
    };
    // The About case has a default QSize, which is invalid, so its size check is skipped.
    const std::vector<Case> cases = {
        {"stations", AppWindows::Kind::stations, [&] { controller->showStations(); }, "Radio Stations", {820, 560}},
        {"history", AppWindows::Kind::playbackHistory, [&] { controller->showPlaybackHistory(); }, "Playback History",
         {820, 560}},
        {"settings", AppWindows::Kind::settings, [&] { controller->showSettings(); }, "Tovalune Settings", {560, 590}},
        {"about", AppWindows::Kind::about, [&] { controller->showAbout(); }, "About Tovalune", {}},
    };
    for (const Case& windowCase : cases) {
        SCOPED_TRACE(windowCase.name);
        windowCase.show();
        QWidget* first = window(windowCase.kind);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->windowTitle().toStdString(), windowCase.title);
        if (windowCase.size.isValid()) {
            EXPECT_EQ(first->size(), windowCase.size);
        }

        // Closing only hides the window. Showing it again returns the same widget, and its factory
        // still counts one.
        EXPECT_TRUE(first->close());
        EXPECT_FALSE(first->isVisible());
        windowCase.show();
        EXPECT_EQ(window(windowCase.kind), first) << "the same window comes back";
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(made[windowCase.name], 1) << "the content is made once";
    }
    // The stations window has no width limit, while the settings window is capped at its form's
    // fixed size.
    EXPECT_EQ(window(AppWindows::Kind::stations)->maximumWidth(), QWIDGETSIZE_MAX) << "resizable";
    EXPECT_EQ(window(AppWindows::Kind::settings)->maximumSize(), QSize(560, 590)) << "at its form's size";
}

TEST_F(Windows, ControlWClosesAWindow)
{
    makeController();
    controller->showStations();
    QWidget* stations = window(AppWindows::Kind::stations);
    QShortcut* closeShortcut = nullptr;
    // The last Ctrl+W shortcut among the window's children is kept. Its window context limits it
    // to that window.
    for (QShortcut* shortcut : stations->findChildren<QShortcut*>()) {
        if (shortcut->key() == QKeySequence(Qt::ControlModifier | Qt::Key_W))
            closeShortcut = shortcut;
    }
    ASSERT_NE(closeShortcut, nullptr);
    EXPECT_EQ(closeShortcut->context(), Qt::WindowShortcut);
    // Offscreen windows get no key events from a window system: the shortcut fires by hand.
    QMetaObject::invokeMethod(closeShortcut, "activated");
    EXPECT_FALSE(stations->isVisible());
}

TEST_F(Windows, HistoryShownAgainRerunsTheReviewCheck)
{
    // In-memory defaults keep the review prompt's stored state out of the real settings.
    reviewPromptDefaults = platform::UserDefaults::inMemory(mainThread);
    makeController();
    auto sink = std::make_shared<platform::MemoryLogSink>();
    // Only the two shows write into the memory sink. The log is unhooked afterwards so later tests
    // do not write into it.
    AppLog::configure(nullptr, sink);
    controller->showPlaybackHistory();
    controller->showPlaybackHistory();
    AppLog::configure(nullptr, nullptr);
    // One log line per show shows that the check runs again on every show, not only when the
    // window is made.
    EXPECT_EQ(sink->messages(), std::vector<std::string>(2, "review prompt not requested: nothing is playing"));
    EXPECT_EQ(&historyContext->navigation, &controller->playbackHistoryNavigation());
    EXPECT_EQ(historyContext->modelContainer, container);
}

TEST_F(Windows, EmptyFactoriesShowPlaceholders)
{
    // With every factory empty, the controller supplies its own placeholder. Its label is plain
    // text.
    windowContents = {};
    makeController();
    controller->showStations();
    const auto* label = window(AppWindows::Kind::stations)->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(Windows, MenuItemsAndTheirShortcutsOpenTheWindows)
{
    makeController();
    struct Case {
        std::string item;
        int key;
        AppWindows::Kind kind;
    };
    for (const Case& menuCase : std::vector<Case>{{"Playback History…", Qt::Key_Y, AppWindows::Kind::playbackHistory},
                                                  {"Settings…", Qt::Key_Comma, AppWindows::Kind::settings}}) {
        SCOPED_TRACE(menuCase.item);
        // The menu is open when the key goes in. Ctrl+Y and Ctrl+Comma must both close the menu
        // and open their window.
        QMenu& menu = openMenu();
        QKeyEvent press(QEvent::KeyPress, menuCase.key, Qt::ControlModifier);
        QCoreApplication::sendEvent(&menu, &press);
        EXPECT_FALSE(menu.isVisible());
        ASSERT_NE(window(menuCase.kind), nullptr);
        EXPECT_TRUE(window(menuCase.kind)->isVisible());
    }
    // These items are checked only by triggering their action, without a key.
    for (const auto& [item, kind] : std::vector<std::pair<QString, AppWindows::Kind>>{
             {QStringLiteral("Radio Stations…"), AppWindows::Kind::stations},
             {QStringLiteral("About Tovalune…"), AppWindows::Kind::about}}) {
        QAction* action = findAction(openMenu(), item);
        ASSERT_NE(action, nullptr);
        closeMenu();
        action->trigger();
        ASSERT_NE(window(kind), nullptr);
        EXPECT_TRUE(window(kind)->isVisible());
    }
}

TEST_F(Windows, StationsWindowActionsPlayStopAndOpenTheChooser)
{
    auto jazz = addStation("Jazz", 0);
    makeController();
    controller->showStations();
    ASSERT_TRUE(stationsContext);
    EXPECT_EQ(&stationsContext->navigation, &controller->stationsNavigation());

    // Playing through the window's context makes the station the wanted one and leaves the player
    // connecting. Stopping clears the wanted station.
    stationsContext->play(*jazz);
    EXPECT_EQ(controller->desiredPlaybackStationID(), jazz->persistentModelID());
    EXPECT_EQ(stationsContext->player.playbackStatus().statusCase(), PlaybackStatus::Case::connecting);
    stationsContext->stop();
    EXPECT_FALSE(controller->desiredPlaybackStationID());

    // No suggestions: the chooser falls back to this window.
    stationsContext->showSuggestedStations();
    EXPECT_TRUE(onboarding->isStationChooserCompleted());

    // The context is copied before the controller goes. The count of 2 is what the earlier play
    // and stop left, and none of the three later calls adds to it.
    const auto actions = *stationsContext;
    controller.reset();
    actions.play(*jazz);
    actions.stop();
    actions.stopPreview();
    EXPECT_EQ(player.calls.size(), 2u) << "actions do nothing once the controller is gone";
}

// ---- Previews ----

struct PreviewCase {
    // Also the test's name through the instantiation's naming lambda, so it must be letters and
    // digits only, as gtest requires.
    std::string name;
    // Before the preview: "wanted" (a wanted station), "playing" (playing, none wanted), "idle".
    std::string before;
    // During it: "none", "secondPreview", "disableReturn", "unplayableReturn".
    std::string during;
    // "resumes" the return station, or "stops".
    std::string ends;
};

// Prints a parameter by its name, so failures name the case.
void PrintTo(const PreviewCase& previewCase, std::ostream* out)
{
    *out << previewCase.name;
}

class PreviewEnd : public Windows, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewEnd, ReturnsToWhatPlayedBeforeTheFirstPreview)
{
    const PreviewCase& previewCase = GetParam();
    auto jazz = addStation("Jazz", 0);
    addStation("Rock", 1);
    makeController();
    // "idle" only records a last station and plays nothing. Its expected stop shows that a known
    // last station alone is not returned to.
    if (previewCase.before == "wanted") {
        controller->play(*jazz);
    } else if (previewCase.before == "playing") {
        player.startPlaying(*jazz);
    } else {
        player.setLastStationID(jazz->persistentModelID());
    }
    // Lets the player's state settle before the preview starts.
    mainThread.runPending();

    controller->startPreview(record());
    EXPECT_TRUE(player.isPreviewing());
    // A preview clears the wanted station. The return is chosen from what held before the first
    // preview.
    EXPECT_FALSE(controller->desiredPlaybackStationID());
    EXPECT_EQ(player.previewURL, "https://directory.example/preview");
    // The second preview does not replace the return. In SecondPreviewKeepsTheFirstReturn, jazz
    // was wanted, two previews run, and ending still plays jazz.
    if (previewCase.during == "secondPreview") {
        controller->startPreview(record("https://directory.example/second"));
    } else if (previewCase.during == "disableReturn") {
        jazz->setIsEnabled(false);
    } else if (previewCase.during == "unplayableReturn") {
        // An ftp address cannot be played, so ending the preview stops instead of resuming.
        jazz->setStreamURLString("ftp://radio.example/jazz");
    }

    // Cleared so only the calls made by ending the preview are compared.
    player.calls.clear();
    controller->endPreview();
    if (previewCase.ends == "resumes") {
        EXPECT_EQ(player.calls, std::vector{FakeStationPlayer::playCall(*jazz)});
        EXPECT_EQ(controller->desiredPlaybackStationID(), jazz->persistentModelID());
    } else {
        EXPECT_EQ(player.calls, std::vector{FakeStationPlayer::stopCall()});
        EXPECT_FALSE(controller->desiredPlaybackStationID());
    }

    player.calls.clear();
    // Ending again with no preview running must leave the player alone.
    controller->endPreview();
    EXPECT_TRUE(player.calls.empty()) << "no preview runs: nothing changes";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewEnd,
    ::testing::Values(PreviewCase{"WantedStationResumes", "wanted", "none", "resumes"},
                      PreviewCase{"PlayingStationResumes", "playing", "none", "resumes"},
                      PreviewCase{"IdleStopsThoughALastStationIsKnown", "idle", "none", "stops"},
                      PreviewCase{"SecondPreviewKeepsTheFirstReturn", "wanted", "secondPreview", "resumes"},
                      PreviewCase{"DisabledReturnStops", "wanted", "disableReturn", "stops"},
                      PreviewCase{"UnplayableReturnStops", "playing", "unplayableReturn", "stops"}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return info.param.name; });

TEST_F(Windows, ClosingTheStationsWindowEndsAPreview)
{
    makeController();
    controller->showStations();
    // A preview started through the window's context must end when that window closes.
    stationsContext->preview(record());
    EXPECT_TRUE(player.isPreviewing());
    window(AppWindows::Kind::stations)->close();
    EXPECT_FALSE(player.isPreviewing());
}

// ---- Revealing a recording ----

// org.freedesktop.FileManager1 on the private bus: keeps the URIs it was asked to show.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QStringList startupIds;

public Q_SLOTS:
    // Exported as a D-Bus method when the object is registered with all its slots.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        shown += uris;
        startupIds += startupId;
    }
};

class Reveal : public Windows {
protected:
    // Each test gets one recording file in a fresh temporary folder, and the recordings folder
    // resolves to that folder with no error.
    void SetUp() override
    {
        std::ofstream(folder.path() / "Jazz 2026-12-16 13.00.mp3") << "audio";
        recordingsFolder = [this] { return RecordingsFolder{folder.path(), {}}; };
    }

    TempDir folder;
};

TEST_F(Reveal, TheFileManagerIsAskedToShowTheRecording)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeFileManager fileManager;
    // The object path and the service name are both registered, so calls on the session bus reach
    // this fake.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    fileRevealer = std::make_unique<platform::FileManager1Revealer>(bus);
    makeController();

    controller->revealRecording("Jazz 2026-12-16 13.00.mp3", "token-7");
    // The D-Bus call completes asynchronously, so Qt events are pumped until the fake has been
    // asked.
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.startupIds, QStringList{QStringLiteral("token-7")}) << "the notification's token";
    // The expected URI is fully encoded, which turns the file name's spaces into percent escapes.
    const QString expected =
        QUrl::fromLocalFile(QString::fromStdString((folder.path() / "Jazz 2026-12-16 13.00.mp3").string()))
            .toString(QUrl::FullyEncoded);
    EXPECT_EQ(fileManager.shown, QStringList{expected});
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_TRUE(urlOpener.opened.empty());

    // Unregistered so later tests see no file manager on the bus.
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

TEST_F(Reveal, WithoutAFileManagerServiceTheFolderOpens)
{
    // No service is registered here, so the reveal fails and the controller opens the folder
    // instead, passing the same token.
    fileRevealer = std::make_unique<platform::FileManager1Revealer>(QDBusConnection::sessionBus());
    makeController();
    controller->revealRecording("Jazz 2026-12-16 13.00.mp3", "token-8");
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !urlOpener.opened.empty(); }));
    EXPECT_EQ(urlOpener.activationTokens, (std::vector<std::optional<std::string>>{"token-8"}));
    EXPECT_EQ(urlOpener.opened,
              std::vector{QUrl::fromLocalFile(QString::fromStdString(folder.path().string())).toString().toStdString()});
}

TEST_F(Reveal, WhenNothingOpensFoldersTheAlertSaysWhereTheRecordingIs)
{
    fileRevealer = std::make_unique<platform::FileManager1Revealer>(QDBusConnection::sessionBus());
    // The opener refuses file URLs. The folder is tried once, and the alert then names it.
    urlOpener.refused = {"file"};
    makeController();
    controller->revealRecording("Jazz 2026-12-16 13.00.mp3", "token-9");
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !alerts.alerts.empty(); }));
    EXPECT_EQ(urlOpener.opened.size(), 1u) << "the folder was tried";
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0], (platform::WarningAlert{"Recording Could Not Be Revealed",
                                                        "Could not reveal the saved recording: no application could "
                                                        "show the folder “" +
                                                            folder.path().string() + "”.",
                                                        {"OK"}}));
}

TEST_F(Reveal, ProblemsAlertAndOfferTheSettings)
{
    struct Case {
        std::string name;
        std::string fileName;
        bool folderFails;
        std::string message;
    };
    const std::string missing = "The saved recording could not be found in the current recordings folder.";
    // FolderFails shows the folder's own error text. A missing file and a name that climbs out of
    // the folder both get the not-found message.
    for (const Case& revealCase : std::vector<Case>{
             {"FolderFails", "Jazz 2026-12-16 13.00.mp3", true, "Could not reveal the saved recording: Permission denied"},
             {"FileMoved", "Gone.mp3", false, missing},
             {"NotAPlainName", "../Jazz 2026-12-16 13.00.mp3", false, missing}}) {
        SCOPED_TRACE(revealCase.name);
        if (revealCase.folderFails)
            recordingsFolder = [] { return RecordingsFolder{std::nullopt, "Permission denied"}; };
        else
            recordingsFolder = [this] { return RecordingsFolder{folder.path(), {}}; };
        alerts.alerts.clear();
        // The second button, Open Settings, is picked, so the settings window must open.
        alerts.answer = 1;
        // A new controller is made each time so every case starts with its own recordings folder.
        makeController();
        controller->revealRecording(revealCase.fileName, std::nullopt);
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0],
                  (platform::WarningAlert{"Recording Could Not Be Revealed", revealCase.message, {"OK", "Open Settings"}}));
        ASSERT_NE(window(AppWindows::Kind::settings), nullptr) << "the second button opens the settings";
        EXPECT_TRUE(window(AppWindows::Kind::settings)->isVisible());
        EXPECT_TRUE(urlOpener.opened.empty());
    }
}

} // namespace
} // namespace tovalune::test

#include "windows_test.moc"
