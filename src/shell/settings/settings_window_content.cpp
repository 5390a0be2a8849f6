/*
 * Builds the Settings form as a SettingsView. Its services come from the given sources, plus this
 * system's autostart login item, a file-dialog folder chooser, a detached launcher, the program
 * path and an application quit. Relaunch is offered only when the test-runner environment variable
 * is unset and the launch is not a UI-testing one. The recorder's state is copied into the view at
 * once and again on every stateChanged signal.
 */
#include "shell/settings/settings_window_content.h"

#include <QCoreApplication>

#include <cstdlib>

#include "library/launch_mode.h"
#include "platform/cloud/cloud_sync_backend.h"
#include "platform/desktop/folder_chooser.h"
#include "platform/desktop/program_launcher.h"
#include "platform/desktop/xdg_autostart_login_item.h"
#include "recording/broadcast_recorder.h"
#include "shell/settings/settings_view.h"

namespace tovalune {

std::unique_ptr<QWidget> makeSettingsContent(const SettingsContentSources& sources)
{
    // Only whether the variable is set is checked, not its value.
    const bool runsUnderTestRunner = std::getenv(kTestRunnerEnvironmentVariable) != nullptr;
    auto view = std::make_unique<SettingsView>(SettingsView::Services{
        .defaults = sources.defaults,
        .mainThread = sources.mainThread,
        .recordingDestination = sources.recorder.destinationStore(),
        .hasCloudSync = platform::systemHasCloudSync(),
        .cloudSync = &sources.cloudSync,
        .isSyncEnabledForThisLaunch = sources.launch.isSyncEnabledForThisLaunch(),
        .offersRelaunch = !runsUnderTestRunner && !sources.launch.isUITestingLaunch(),
        .notificationCenter = sources.notificationCenter,
        .hasNotificationService = sources.hasNotificationService,
        .songIdentificationNote = sources.songIdentificationNote,
        .loginItem = std::make_unique<platform::XdgAutostartLoginItem>(
            platform::XdgAutostartLoginItem::forThisProgram()),
        .folderChooser = std::make_unique<platform::FileDialogFolderChooser>(),
        .urlOpener = sources.urlOpener,
        .launcher = std::make_unique<platform::DetachedProcessLauncher>(),
        .programPath = QCoreApplication::applicationFilePath().toStdString(),
        .quit = [] { QCoreApplication::quit(); },
    });
    // Set before connecting so the form shows the current state even if the recorder never changes
    // again.
    view->setRecordingState(sources.recorder.state());
    // The view is the connection's context, so the connection ends when the view is destroyed and
    // the raw pointer in the lambda is never used after that.
    QObject::connect(&sources.recorder, &BroadcastRecorder::stateChanged, view.get(),
                     [view = view.get()](const BroadcastRecordingState& state) { view->setRecordingState(state); });
    return view;
}

} // namespace tovalune
