// The Settings form offscreen: its switches and the settings they write, the sync restart,
// notification permission and the no-service warning, the recordings folder, the login item.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/cloud_sync_status.h"
#include "library/log/app_log.h"
#include "platform/desktop/xdg_autostart_login_item.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "recording/recording_destination_store.h"
#include "shell/windows/middle_elided_label.h"
#include "shell/settings/settings_view.h"
#include "shell/about/fake_url_opener.h"
#include "support/fake_cloud_sync.h"
#include "support/fake_notification_center.h"
#include "support/qt_widgets_application.h"
#include "support/temp_dir.h"
#include "support/test_artifacts.h"

namespace tovalune::test {
namespace {

using Status = platform::LoginItem::Status;

// Offscreen tests of the Settings form through fakes for the login item, folder chooser, program
// launcher and recording-folder bookmarks. The fixture keeps in-memory defaults, a recording
// destination store, cloud sync status and a notification center. makeView hands these to a
// SettingsView and shows it. Tests find widgets by object name, click them, then check the
// defaults, the labels that are visible, and what the fakes recorded. The login item comes from
// loginItemOverride when a test sets one, otherwise from a copy of loginItemTemplate made inside
// makeView. Either must be prepared before that call.
class FakeLoginItem final : public platform::LoginItem {
public:
    Status status() const override { return status_; }
    // Registering asks for enabled, though registersAs may turn that into another status.
    std::optional<std::string> registerItem() override { return change(Status::enabled); }
    std::optional<std::string> unregisterItem() override { return change(Status::notRegistered); }

    // Public so a test can change what the form will read the next time it shows or refreshes.
    Status status_ = Status::notRegistered;
    // Set: changes fail with this text and leave the status as it is.
    std::optional<std::string> failure;
    // Set: a registration succeeds but ends in this status.
    std::optional<Status> registersAs;

private:
    // With failure set, the text is returned and the status is left unchanged. Otherwise a
    // registration takes registersAs when it is set: with registersAs = requiresApproval, enabling
    // leaves requiresApproval. Unregistering always lands on notRegistered.
    std::optional<std::string> change(Status to)
    {
        if (failure)
            return failure;
        status_ = to == Status::enabled && registersAs ? *registersAs : to;
        return std::nullopt;
    }
};

class FakeFolderChooser final : public platform::FolderChooser {
public:
    // Records the request, then completes at once with answer; an empty answer plays the part of a
    // cancelled dialog.
    void chooseFolder(QWidget&, const platform::FolderChoice& choice, Completion done) override
    {
        choices.push_back(choice);
        done(answer);
    }

    std::optional<std::filesystem::path> answer;
    std::vector<platform::FolderChoice> choices;
};

class FakeLauncher final : public platform::ProgramLauncher {
public:
    // Records every attempt, including failed ones; a set failure is returned as the error, and an
    // empty one means the start worked.
    std::optional<std::string> startDetached(const std::string& program,
                                             const std::vector<std::string>& arguments) override
    {
        starts.push_back({program, arguments});
        return failure;
    }

    struct Start {
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<Start> starts;
    std::optional<std::string> failure;
};

// Folders by path, counting the uses that were begun and ended.
class CountingBookmarks final : public RecordingFolderBookmarks {
public:
    // Resolving and making bookmarks go to PathFolderBookmarks; only the access calls are counted.
    std::optional<Resolved> resolve(std::span<const std::uint8_t> bookmark) const override
    {
        return paths.resolve(bookmark);
    }
    Made makeBookmark(const std::filesystem::path& folder) const override { return paths.makeBookmark(folder); }
    // Access always succeeds, so a mismatch between started and stopped means a use that was never
    // ended.
    bool startAccessing(const std::filesystem::path&) override
    {
        ++started;
        return true;
    }
    void stopAccessing(const std::filesystem::path&) override { ++stopped; }
    bool isWritable(const std::filesystem::path& folder) const override { return paths.isWritable(folder); }

    PathFolderBookmarks paths;
    int started = 0;
    int stopped = 0;
};

class SettingsForm : public ::testing::Test {
protected:
    // One widgets application serves the whole suite, since each test builds real widgets.
    static void SetUpTestSuite() { QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { QtWidgetsApplication::stop(); }

    // The view goes first, because it holds pointers and references to the fixture's other
    // members.
    ~SettingsForm() override { view.reset(); }

    // Builds the form and shows it, as the window does.
    SettingsView& makeView(bool hasCloudSync = true, bool offersRelaunch = true)
    {
        // Moving the override out means it serves one makeView; a later call falls back to a copy
        // of the template.
        std::unique_ptr<platform::LoginItem> item = std::move(loginItemOverride);
        if (!item) {
            // The copy starts from whatever the test put in loginItemTemplate. loginItem then
            // points into the view's own item and is valid only while that view lives.
            auto fake = std::make_unique<FakeLoginItem>(loginItemTemplate);
            loginItem = fake.get();
            item = std::move(fake);
        }
        auto chooser = std::make_unique<FakeFolderChooser>();
        folderChooser = chooser.get();
        auto starter = std::make_unique<FakeLauncher>();
        launcher = starter.get();
        // hasNotificationService reads serviceRunning on each call, so a test can flip it between
        // refreshes. The quit callback only counts.
        view = std::make_unique<SettingsView>(SettingsView::Services{
            .defaults = defaults,
            .mainThread = mainThread,
            .recordingDestination = store,
            .hasCloudSync = hasCloudSync,
            .cloudSync = cloudSync.get(),
            .isSyncEnabledForThisLaunch = true,
            .offersRelaunch = offersRelaunch,
            .notificationCenter = &notificationCenter,
            .hasNotificationService = [this] { return serviceRunning; },
            .loginItem = std::move(item),
            .folderChooser = std::move(chooser),
            .urlOpener = &urlOpener,
            .launcher = std::move(starter),
            .programPath = "/usr/bin/tovalune",
            .quit = [this] { ++quits; },
        });
        // Showing matters: the form rereads the notification service and the login item when
        // shown.
        view->show();
        return *view;
    }

    // Looks the checkbox up by object name and reports a missing name through the test's failures.
    QCheckBox& box(const char* name) const
    {
        auto* found = view->findChild<QCheckBox*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    QPushButton& button(const char* name) const
    {
        auto* found = view->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // The line's text when it shows; none when hidden.
    std::optional<std::string> note(const char* name) const
    {
        auto* label = view->findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        // Visibility is judged against the view rather than the screen, so a label hidden inside
        // the form counts as hidden even offscreen.
        if (label == nullptr || !label->isVisibleTo(view.get()))
            return std::nullopt;
        return label->text().toStdString();
    }
    bool showsRestart() const { return button("restartForSync").isVisibleTo(view.get()); }
    std::string folderPath() const
    {
        // The full path, not the elided text the label may draw.
        return view->findChild<MiddleElidedLabel*>(QStringLiteral("recordingFolderPath"))->fullText().toStdString();
    }

    static constexpr const char* kNoService =
        "No notification service is running, so Tovalune cannot show notifications.";
    static constexpr const char* kSongNote = "Notifications are available only for stations with real song titles.";

    ManualMainThread mainThread;
    // Declared before store, so it already exists when store is built from it; bookmarks is
    // declared before store for the same reason.
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    TempDir downloads;
    std::shared_ptr<CountingBookmarks> bookmarks = std::make_shared<CountingBookmarks>();
    RecordingDestinationStore store{RecordingDestinationStore::Options{
        .fixedFolder = {}, .defaults = defaults, .bookmarks = bookmarks, .downloadsFolder = downloads.path()}};
    std::shared_ptr<FakeCloudSyncBackend> cloudBackend = std::make_shared<FakeCloudSyncBackend>();
    std::shared_ptr<CloudSyncStatus> cloudSync = CloudSyncStatus::make(mainThread, cloudBackend, true);
    FakeNotificationCenter notificationCenter;
    bool serviceRunning = true;
    FakeLoginItem loginItemTemplate;
    std::unique_ptr<platform::LoginItem> loginItemOverride;
    FakeUrlOpener urlOpener;
    int quits = 0;

    // Non-owning pointers into the fakes the current view owns, reset by each makeView.
    FakeLoginItem* loginItem = nullptr;
    FakeFolderChooser* folderChooser = nullptr;
    FakeLauncher* launcher = nullptr;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsForm, FirstLaunch)
{
    makeView();
    // The form has a fixed 560 by 590 size.
    EXPECT_EQ(view->size(), QSize(560, 590));
    for (const char* name : {"launchAtLogin", "trackNotifications", "directoryRefresh", "recordingNotifications"})
        EXPECT_FALSE(box(name).isChecked()) << name;
    // With cloud sync available and enabled for this launch, the sync switch starts checked, while
    // every other switch starts off.
    EXPECT_TRUE(box("iCloudSync").isChecked());
    EXPECT_EQ(box("iCloudSync").text().toStdString(), "Sync with iCloud");
    EXPECT_EQ(note("syncStatus"), "Checking iCloud…");
    EXPECT_FALSE(showsRestart());
    EXPECT_EQ(note("trackNotificationsNote"), kSongNote);
    EXPECT_EQ(note("launchAtLoginMessage"), std::nullopt);
    EXPECT_EQ(note("recordingFolderStatus"), std::nullopt);
    EXPECT_EQ(note("recordingNotificationsWarning"), std::nullopt);
    EXPECT_EQ(folderPath(), store.displayPath());
    EXPECT_FALSE(button("restoreDefaultRecordingFolder").isEnabled()) << "the default folder is in use";
}

TEST_F(SettingsForm, SwitchesWriteTheirSettingsAtOnceAndFollowThem)
{
    makeView();
    // Each click writes its setting before returning; no pending work has to run.
    box("directoryRefresh").click();
    EXPECT_EQ(defaults->boolValue("stationDirectoryAutomaticRefreshEnabled"), true);
    box("directoryRefresh").click();
    EXPECT_EQ(defaults->boolValue("stationDirectoryAutomaticRefreshEnabled"), false);
    box("recordingNotifications").click();
    EXPECT_EQ(defaults->boolValue("RecordingNotifications"), true);

    // Another device turned song notifications on.
    defaults->set("TrackChangeNotifications", true);
    // An outside change reaches the switch only once the main thread runs its pending work.
    mainThread.runPending();
    EXPECT_TRUE(box("trackNotifications").isChecked());
    EXPECT_EQ(notificationCenter.authorizationRequests, 1) << "only the recording switch asked";
}

TEST_F(SettingsForm, WithoutCloudSyncTheSectionSaysSoInItsOwnWords)
{
    makeView(/*hasCloudSync=*/false);
    EXPECT_FALSE(box("iCloudSync").isEnabled());
    EXPECT_FALSE(box("iCloudSync").isChecked());
    ASSERT_TRUE(note("syncStatus").has_value());
    EXPECT_NE(note("syncStatus")->find("not available on this system"), std::string::npos);
    EXPECT_FALSE(showsRestart());
    // Walks every widget visible in the form and checks the text of each label and button, so no
    // visible wording names iCloud or a Mac.
    for (const QWidget* widget : view->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(view.get()))
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* check = qobject_cast<const QAbstractButton*>(widget))
            text = check->text();
        EXPECT_FALSE(text.contains(QStringLiteral("iCloud")) || text.contains(QStringLiteral("Mac")))
            << text.toStdString();
    }
}

TEST_F(SettingsForm, ChangingSyncOffersARestartUntilItIsChangedBack)
{
    makeView();
    box("iCloudSync").click();
    EXPECT_EQ(defaults->boolValue("iCloudSyncEnabled"), false);
    // Turning sync off for a later launch offers the restart and hides the status line until the
    // setting returns to this launch's value.
    EXPECT_TRUE(showsRestart());
    EXPECT_EQ(note("syncRestartText"),
              "Sync stops after Tovalune restarts. Stations and history already in iCloud stay there.");
    EXPECT_EQ(note("syncStatus"), std::nullopt);

    box("iCloudSync").click();
    EXPECT_FALSE(showsRestart());
    EXPECT_EQ(note("syncStatus"), "Checking iCloud…");

    // The view is dropped before a second makeView builds a new one with relaunch offered off.
    view.reset();
    makeView(true, /*offersRelaunch=*/false);
    box("iCloudSync").click();
    EXPECT_FALSE(showsRestart()) << "never under a test runner or in a UI-testing launch";
}

TEST_F(SettingsForm, RestartStartsTheProgramAnewAndQuitsOnlyWhenThatWorked)
{
    makeView();
    box("iCloudSync").click();
    auto sink = std::make_shared<platform::MemoryLogSink>();
    AppLog::configure(nullptr, sink);
    // The first restart fails to start the program. The form stays open and logs one error; the
    // second start succeeds and quits once.
    launcher->failure = "no such file";
    button("restartForSync").click();
    EXPECT_EQ(quits, 0);
    launcher->failure.reset();
    button("restartForSync").click();
    AppLog::configure(nullptr, nullptr);

    ASSERT_EQ(launcher->starts.size(), 2u);
    for (const auto& start : launcher->starts) {
        EXPECT_EQ(start.program, "/usr/bin/tovalune");
        // The relaunch always starts the fixed program path with the single sync-relaunch flag.
        EXPECT_EQ(start.arguments, std::vector<std::string>{"-RelaunchedForSync"});
    }
    EXPECT_EQ(quits, 1);
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "could not relaunch: no such file");
    EXPECT_EQ(entries[0].category, "general");
    EXPECT_EQ(entries[0].type, platform::LogType::error);
}

TEST_F(SettingsForm, TurningANotificationSwitchOnAsksOnceAndRefreshes)
{
    // The recording switch is already on when the form first shows.
    defaults->set("RecordingNotifications", true);
    makeView();
    EXPECT_EQ(notificationCenter.authorizationRequests, 0) << "showing a switch that is on asks nothing";

    // The service is reported missing before the track switch is turned on.
    serviceRunning = false;
    box("trackNotifications").click();
    EXPECT_EQ(notificationCenter.authorizationRequests, 1);
    // The answer to the permission request is only applied once the main thread runs, so the note
    // still shows the song text here.
    EXPECT_EQ(note("trackNotificationsNote"), kSongNote) << "the refresh follows the answer on the main thread";
    mainThread.runPending();
    EXPECT_EQ(note("trackNotificationsNote"), kNoService);
    EXPECT_EQ(note("recordingNotificationsWarning"), kNoService);

    // Turning the track switch off restores its song note. The recording warning stays, because
    // that switch is still on.
    box("trackNotifications").click();
    EXPECT_EQ(notificationCenter.authorizationRequests, 1) << "turning off asks nothing";
    EXPECT_EQ(note("trackNotificationsNote"), kSongNote);
    EXPECT_EQ(note("recordingNotificationsWarning"), kNoService);

    box("recordingNotifications").click();
    box("recordingNotifications").click();
    // Off then on asks once more, for a total of two requests.
    EXPECT_EQ(notificationCenter.authorizationRequests, 2);
}

TEST_F(SettingsForm, ShowingTheFormAgainRereadsTheServiceAndTheLoginItem)
{
    defaults->set("TrackChangeNotifications", true);
    makeView();
    EXPECT_EQ(note("trackNotificationsNote"), kSongNote);
    view->hide();
    // Both changes happen while the form is hidden, and showing it again must pick them up.
    serviceRunning = false;
    loginItem->status_ = Status::enabled;
    view->show();
    EXPECT_EQ(note("trackNotificationsNote"), kNoService);
    EXPECT_TRUE(box("launchAtLogin").isChecked());
}

TEST_F(SettingsForm, TheFolderIsFixedWhileRecordingButNotWhileFinishing)
{
    makeView();
    // While recording, the whole folder button group is disabled and the status explains why.
    view->setRecordingState(BroadcastRecordingState::recording("Jazz", {}));
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("recordingFolderButtons"))->isEnabled());
    EXPECT_EQ(note("recordingFolderStatus"), "The recording folder cannot be changed while recording.");

    // Finishing counts as not recording, so folder changes are allowed again.
    view->setRecordingState(BroadcastRecordingState::finishing("Jazz"));
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("recordingFolderButtons"))->isEnabled());
    EXPECT_TRUE(button("chooseRecordingFolder").isEnabled());
    EXPECT_EQ(note("recordingFolderStatus"), std::nullopt);
}

TEST_F(SettingsForm, AChosenFolderIsUsedShownAndCanBeReset)
{
    makeView();
    const auto chosen = downloads.path() / "My Radio";
    std::filesystem::create_directories(chosen);
    folderChooser->answer = chosen;
    button("chooseRecordingFolder").click();

    ASSERT_EQ(folderChooser->choices.size(), 1u);
    const auto& choice = folderChooser->choices[0];
    EXPECT_EQ(choice.title, "Choose Recording Folder");
    EXPECT_EQ(choice.acceptLabel, "Choose");
    EXPECT_EQ(choice.message, "New recordings will be saved directly in the selected folder.");
    // The chooser opens on the store's default folder, not on the folder currently chosen.
    EXPECT_EQ(choice.startFolder, store.defaultDirectoryURL());
    EXPECT_EQ(store.directoryURL(), chosen);
    EXPECT_EQ(folderPath(), store.displayPath());
    EXPECT_TRUE(button("restoreDefaultRecordingFolder").isEnabled());

    // Shown in the file manager: nothing new is made, and the use ends at once.
    const auto before = std::distance(std::filesystem::directory_iterator(downloads.path()), {});
    button("showRecordingFolder").click();
    EXPECT_EQ(urlOpener.opened, std::vector<std::string>{QUrl::fromLocalFile(QString::fromStdString(chosen.string()))
                                                             .toString()
                                                             .toStdString()});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(downloads.path()), {}), before);
    // Every use of the folder that was started has been stopped by the time the click returns.
    EXPECT_EQ(bookmarks->stopped, bookmarks->started);
    EXPECT_GE(bookmarks->started, 1);
    EXPECT_EQ(note("recordingFolderStatus"), std::nullopt);

    button("restoreDefaultRecordingFolder").click();
    EXPECT_EQ(store.directoryURL(), store.defaultDirectoryURL());
    EXPECT_FALSE(button("restoreDefaultRecordingFolder").isEnabled());

    // An empty answer stands for a cancelled chooser.
    folderChooser->answer.reset();
    button("chooseRecordingFolder").click();
    EXPECT_EQ(store.directoryURL(), store.defaultDirectoryURL()) << "cancelled: nothing changes";
}

TEST_F(SettingsForm, FolderProblemsShowInOrange)
{
    makeView();
    // A plain file is offered as the folder, so choosing fails with a message.
    folderChooser->answer = downloads.writeFile("not a folder", "x");
    button("chooseRecordingFolder").click();
    const auto chooseProblem = note("recordingFolderStatus");
    ASSERT_TRUE(chooseProblem.has_value());
    EXPECT_EQ(chooseProblem->rfind("Could not use that folder: ", 0), 0u) << *chooseProblem;

    // The default folder's place is taken by a file.
    downloads.writeFile("Tovalune Recordings", "x");
    button("showRecordingFolder").click();
    const auto showProblem = note("recordingFolderStatus");
    ASSERT_TRUE(showProblem.has_value());
    EXPECT_EQ(showProblem->rfind("Could not open the recordings folder: ", 0), 0u) << *showProblem;
    // Nothing is handed to the opener when the folder cannot be prepared.
    EXPECT_TRUE(urlOpener.opened.empty());

    // With the file gone the default folder can be used, and the success clears the earlier
    // message.
    std::filesystem::remove(downloads.file("Tovalune Recordings"));
    button("showRecordingFolder").click();
    EXPECT_EQ(note("recordingFolderStatus"), std::nullopt) << "the next success clears the message";
}

TEST_F(SettingsForm, WhenNothingOpensFoldersTheNoteSaysWhereTheFolderIs)
{
    makeView();
    // The opener refuses file URLs; the attempt is still recorded, and the note then shows the
    // folder's full path.
    urlOpener.refused = {"file"};
    button("showRecordingFolder").click();
    ASSERT_EQ(urlOpener.opened.size(), 1u);
    EXPECT_EQ(note("recordingFolderStatus"), "Could not open the recordings folder: no application could show the "
                                             "folder “" +
                                                 store.directoryURL().string() + "”.");
    // The screenshot of the form with this note goes to the artifacts folder for inspection.
    const auto screenshot = testArtifactsFolder() / "shell" / "settings-folder-not-shown.png";
    std::filesystem::create_directories(screenshot.parent_path());
    EXPECT_TRUE(view->grab().save(QString::fromStdString(screenshot.string())));

    urlOpener.refused.clear();
    button("showRecordingFolder").click();
    EXPECT_EQ(note("recordingFolderStatus"), std::nullopt) << "the next success clears the message";
}

TEST_F(SettingsForm, LaunchAtLoginShowsWhatTheItemReports)
{
    makeView();
    box("launchAtLogin").click();
    EXPECT_TRUE(box("launchAtLogin").isChecked());
    EXPECT_EQ(note("launchAtLoginMessage"), std::nullopt);

    // Unregistering fails and the status stays enabled, so the box stays checked and shows the
    // item's text.
    loginItem->failure = "Could not remove the entry: permission denied";
    box("launchAtLogin").click();
    EXPECT_TRUE(box("launchAtLogin").isChecked()) << "the status the item reports, not the wish";
    EXPECT_EQ(note("launchAtLoginMessage"), "Could not remove the entry: permission denied");

    loginItem->failure.reset();
    loginItem->status_ = Status::notRegistered;
    loginItem->registersAs = Status::requiresApproval;
    // The status was changed directly on the item, so the form is refreshed to read notRegistered
    // before the click.
    view->refreshLaunchAtLogin();
    box("launchAtLogin").click();
    EXPECT_FALSE(box("launchAtLogin").isChecked());
    EXPECT_EQ(note("launchAtLoginMessage"), "Approve Tovalune in System Settings → General → Login Items.");
}

TEST_F(SettingsForm, LaunchAtLoginWritesTheAutostartEntry)
{
    const TempDir config;
    // The real autostart item writes its entry inside a temporary folder. The program path
    // contains a space and a percent sign.
    loginItemOverride = std::make_unique<platform::XdgAutostartLoginItem>(
        config.file("autostart/io.quorvane.Sorrelkin.desktop"), "/opt/Tovalune 100%/tovalune");
    makeView();
    box("launchAtLogin").click();
    EXPECT_TRUE(std::filesystem::exists(config.file("autostart/io.quorvane.Sorrelkin.desktop")));
    EXPECT_TRUE(box("launchAtLogin").isChecked());
    box("launchAtLogin").click();
    EXPECT_FALSE(std::filesystem::exists(config.file("autostart/io.quorvane.Sorrelkin.desktop")));
    EXPECT_FALSE(box("launchAtLogin").isChecked());
}

} // namespace
} // namespace tovalune::test
