/*
 * Assembles and runs the program. The constructor opens the settings file, points logging at it
 * and reads the launch mode. run() waits for a previous instance, claims the single-instance bus
 * name or hands off to the process holding it, opens the store, builds the player and the
 * cloud-sync wiring, then enters Qt's main loop. The delegate builds the status bar controller
 * through makeStatusBarController on the loop's first pass; its window factories capture this and
 * read the members only when a window asks. A menu request from another start that arrives before
 * the tray item exists is kept in a flag and replayed after that pass.
 */
#include "shell/program/sorrelkin_app.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "concurrency/qt_main_thread.h"
#include "library/app_model_container.h"
#include "library/cloud_sync_progress.h"
#include "library/cloud_sync_status.h"
#include "library/launch_mode.h"
#include "library/listener_settings_sync.h"
#include "library/log/app_log.h"
#include "library/model_container.h"
#include "library/radio_station.h"
#include "library/resource_locator.h"
#include "library/suggested_stations.h"
#include "library/relaunch_wait.h"
#include "platform/appearance/portal_appearance.h"
#include "platform/appearance/portal_reduce_motion.h"
#include "platform/cloud/cloud_key_value_store.h"
#include "platform/cloud/cloud_sync_backend.h"
#include "platform/desktop/freedesktop_notification_actions.h"
#include "platform/desktop/freedesktop_notification_center.h"
#include "platform/desktop/logind_sleep_watcher.h"
#include "platform/desktop/ui_testing_announcement.h"
#include "platform/desktop/file_manager1_revealer.h"
#include "platform/desktop/system_tray_status_item.h"
#include "platform/desktop/termination_signals.h"
#include "platform/logsink/log_sink.h"
#include "platform/media/gst_audio_batch_decoder.h"
#include "platform/mpris/mpris_now_playing_center.h"
#include "platform/network/network_information_path_monitor.h"
#include "platform/instance/single_instance.h"
#include "platform/process/running_instances.h"
#include "platform/recognition/unavailable_recognition_service.h"
#include "platform/settings/user_defaults.h"
#include "playback/player/radio_player.h"
#include "playback/player/radio_player_services.h"
#include "recognition/artwork/station_logo_loader.h"
#include "recognition/artwork/track_artwork_loader.h"
#include "recognition/destinations/apple_music_storefront.h"
#include "recognition/notifications/track_notifier.h"
#include "recognition/nowplaying/shared_loader_artwork_sources.h"
#include "shell/program/app_delegate.h"
#include "shell/about/build_info.h"
#include "shell/windows/dark_appearance.h"
#include "shell/about/onboarding_state.h"
#include "shell/about/program_icon.h"
#include "shell/playback/radio_station_player.h"
#include "shell/settings/settings_window_content.h"
#include "shell/tray/shared_status_item.h"
#include "shell/program/song_identification_note.h"
#include "shell/windows/playback_history_window_content.h"
#include "shell/windows/station_chooser_window_content.h"
#include "shell/windows/stations_window_content.h"
#include "shell/tray/status_bar_controller.h"
#include "shell/about/support_window_contents.h"
#include "shell/program/unopenable_store_alert.h"

namespace tovalune {

namespace {

// The recognition session factory comes in by value, so the caller keeps its own reference to the
// same factory the recognizer uses. The recognizer gets that factory, a GStreamer batch decoder
// and the main thread.
std::unique_ptr<RadioPlayer> makeRadioPlayer(MainThread& mainThread, std::shared_ptr<platform::UserDefaults> defaults,
                                             std::shared_ptr<platform::RecognitionSessionFactory> recognitionSessions)
{
    recognition::SongRecognizerServices recognition;
    recognition.sessionFactory = std::move(recognitionSessions);
    recognition.decoder = std::make_shared<platform::GstAudioBatchDecoder>();
    recognition.mainThread = &mainThread;
    // The recording settings are assigned after the system services are built, so these defaults
    // are the ones the player records with.
    RadioPlayer::Services services = systemRadioPlayerServices(mainThread, std::move(recognition));
    services.recording.defaults = std::move(defaults);
    return std::make_unique<RadioPlayer>(mainThread, std::move(services));
}

} // namespace

// mainThread_ is made in the initializer list because opening the settings file in the body
// already needs it.
SorrelkinApp::SorrelkinApp(QApplication& application)
    : application_(application), mainThread_(std::make_unique<QtMainThread>())
{
    // Logging is configured only after the settings file is opened, since AppLog::configure takes
    // those defaults; the storage warning is logged after configure so it reaches the system sink.
    standardDefaults_ = platform::UserDefaults::openFile(platform::UserDefaults::defaultFilePath(), *mainThread_);
    AppLog::configure(standardDefaults_, platform::makeSystemLogSink());
    // An unreadable settings file does not stop the launch: a warning is logged and the run goes
    // on with the defaults object as it was opened.
    if (const auto problem = standardDefaults_->storageProblem()) {
        AppLog::Category::general().log(AppLog::Level::warning,
                                        [&] { return "could not read the settings: " + *problem; });
    }

    // Only a pointer is kept, so the object thisLaunch returns has to stay valid for the whole
    // run.
    launch_ = &LaunchMode::thisLaunch(*standardDefaults_);
    const auto& arguments = launch_->arguments();
    // The dark appearance is forced when the argument appears anywhere in the launch arguments.
    forcesDarkAppearance_ = std::find(arguments.begin(), arguments.end(), kDarkAppearanceArgument) != arguments.end();
}

// Three outcomes: the name is owned (requests are handled, launch goes on), the bus cannot be used
// (launch goes on unguarded, with a warning), or another process holds it (that process is asked
// to open its menu and this one ends).
std::optional<int> SorrelkinApp::becomeTheOnlyInstance()
{
    // On a relaunch for sync the new process is allowed to take the name over from the previous
    // owner.
    singleInstance_ = std::make_unique<platform::SingleInstance>(
        QDBusConnection::sessionBus(),
        platform::SingleInstance::Options{.replacesPreviousOwner = launch_->isRelaunchedForSync()});
    switch (singleInstance_->claim()) {
    case platform::SingleInstance::Claim::owned:
        // Only the menu request is acted on; any other request is ignored.
        singleInstance_->setRequestHandler([this](platform::InstanceRequest request) {
            if (request == platform::InstanceRequest::menu)
                openMenuForAnotherStart();
        });
        return std::nullopt;
    case platform::SingleInstance::Claim::unavailable:
        AppLog::Category::general().log(AppLog::Level::warning, [&] {
            return "running without the single-instance guard: " + singleInstance_->problem();
        });
        return std::nullopt;
    case platform::SingleInstance::Claim::heldByAnother:
        break;
    }
    singleInstance_.reset();
    // askRunningInstance returns a description only on failure: no answer gives an error log and
    // exit status 2, an answer gives a notice and exit status 0.
    if (const auto failure = askRunningInstance(QDBusConnection::sessionBus(), platform::InstanceRequest::menu)) {
        AppLog::Category::general().log(AppLog::Level::error, [&] {
            return "Tovalune is already running but did not answer: " + *failure;
        });
        return kInstanceDidNotAnswerExitStatus;
    }
    AppLog::Category::general().log(AppLog::Level::notice,
                                    [] { return std::string("Tovalune is already running; its menu was opened"); });
    return 0;
}

// Runs from the single-instance request handler and from the deferred launch step.
void SorrelkinApp::openMenuForAnotherStart()
{
    if (statusItem_ == nullptr) {
        // Still launching: the menu opens once the tray item exists.
        menuRequestedBeforeLaunch_ = true;
        return;
    }
    AppLog::Category::general().log(AppLog::Level::notice,
                                    [] { return std::string("opening the menu for another start"); });
    // A simulated primary click, so the menu opens as if the user had clicked the tray item.
    statusItem_->clickPrimary();
}

// Expects modelContainer_ to be set already; run() assigns it just before calling this.
void SorrelkinApp::buildRunObjects()
{
    // Kept as a member so the song identification notes and the About window can query the same
    // factory the player uses.
    recognitionSessions_ = platform::makeSystemRecognitionSessionFactory();
    radioPlayer_ = makeRadioPlayer(*mainThread_, standardDefaults_, recognitionSessions_);
    // The station player wraps the radio player by reference, so the radio player is made first.
    player_ = std::make_unique<RadioStationPlayer>(*radioPlayer_);

    // shared is given the main thread and the launch here; the later calls in
    // makeStatusBarController pass no arguments and always come after this one.
    CloudSyncStatus& cloudSync = CloudSyncStatus::shared(*mainThread_, *launch_);
    // The account is never asked for without a cloud service; say once what that means.
    if (!platform::systemHasCloudSync())
        AppLog::Category::logAccountStatus("unavailable", cloudSyncStateName(cloudSync.state()));
    // Sync wiring happens only for a sync-enabled launch: the store is attached, duplicate
    // stations are merged and the settings mirror is made with the static permission callback.
    if (launch_->isSyncEnabledForThisLaunch()) {
        cloudSync.setModelContainer(modelContainer_);
        // Duplicates are merged in the main context before the status bar controller or any window
        // exists.
        RadioStation::mergeDuplicates(modelContainer_->mainContext());
        cloudSync.setSettingsSync(ListenerSettingsSync::make(
            true, platform::makeSystemCloudKeyValueStore(), standardDefaults_, *mainThread_,
            &SorrelkinApp::requestPermissionForRemoteEnable));
    }

    // The delegate gets the container and a raw player pointer; the app keeps owning the player.
    appDelegate_ = std::make_unique<AppDelegate>(*mainThread_);
    appDelegate_->setModelContainer(modelContainer_);
    appDelegate_->setPlayer(player_.get());
}

SorrelkinApp::~SorrelkinApp()
{
    // No request may reach the tray item once the controller that owns it is gone.
    singleInstance_.reset();
    // The delegate, declared last, would be destroyed first anyway; resetting it explicitly, right
    // after the guard, makes sure the guard's handler cannot outlive it.
    appDelegate_.reset();
}

int SorrelkinApp::run()
{
    // The previous instance is waited for, as the launch decides, before the name is claimed, so a
    // relaunch does not find the old process still running.
    waitForPreviousInstance(*launch_, platform::ProcRunningInstances{});
    // A value here ends the run before any store is opened.
    if (const std::optional<int> exitStatus = becomeTheOnlyInstance())
        return *exitStatus;

    // Kept as a local so its storePath can name the file in the alert when opening fails.
    const AppModelContainerSetup storeSetup;
    auto opened = makeAppModelContainer(*launch_, storeSetup);
    if (!opened) {
        // A UI-testing launch names no file, so the alert and stderr speak of memory; any other
        // launch names storePath.
        const std::optional<std::filesystem::path> storeFile =
            launch_->isUITestingLaunch() ? std::nullopt : std::optional(storeSetup.storePath);
        // The alert blocks until dismissed, then run returns exit status 1 without ever starting
        // the main loop.
        return reportUnopenableStore(alerts_, storeFile, opened.error());
    }
    modelContainer_ = std::move(opened).value();
    // Needs modelContainer_ set, as buildRunObjects attaches it to cloud sync and the delegate.
    buildRunObjects();
    // Nothing records yet: recordings a crash cut off are finished now.
    radioPlayer_->broadcastRecorder().finishLeftoverRecordings();

    // Makes the notification center before the loop starts, so the recorder already has it when
    // the delegate finishes launching.
    applicationWillFinishLaunching();

    // The delegate is the connection's context, so the termination step is dropped if the delegate
    // is destroyed first.
    QObject::connect(&application_, &QCoreApplication::aboutToQuit, appDelegate_.get(),
                     [this] { appDelegate_->applicationWillTerminate(); });
    // Launch has finished once the main loop runs.
    QTimer::singleShot(0, appDelegate_.get(), [this] {
        // The controller factory ignores the container and player it is handed, since the app
        // already holds both.
        appDelegate_->applicationDidFinishLaunching(
            [this] { return makeOnboardingState(*launch_, standardDefaults_, *mainThread_); },
            [this](std::shared_ptr<ModelContainer>, StationPlayer&, std::shared_ptr<OnboardingState> onboarding) {
                return makeStatusBarController(std::move(onboarding));
            });
        // The flag is cleared before the replay; if the controller was not built, statusItem_ is
        // still null and the call sets the flag again.
        if (std::exchange(menuRequestedBeforeLaunch_, false))
            openMenuForAnotherStart();
    });
    // Blocks until QCoreApplication::quit and returns the loop's exit code.
    return QApplication::exec();
}

void SorrelkinApp::applicationWillFinishLaunching()
{
    // Applied to the whole application before any window is made.
    if (forcesDarkAppearance_)
        applyDarkAppearance(application_);
    QApplication::setWindowIcon(programIcon());

    // Logout and Ctrl+C quit the way the Quit command does, so the player is stopped.
    terminationSignals_ = std::make_unique<platform::TerminationSignals>([](int) { QCoreApplication::quit(); });

    // The actions listener and the notification center share postedNotifications_, which lets a
    // response be matched to a notification this process posted.
    notificationActions_ = std::make_unique<platform::FreedesktopNotificationActions>(
        QDBusConnection::sessionBus(), postedNotifications_,
        [delegate = appDelegate_.get()](platform::NotificationResponse response) {
            delegate->handleNotificationResponse(std::move(response));
        });
    notificationCenter_ =
        std::make_unique<platform::FreedesktopNotificationCenter>(QDBusConnection::sessionBus(), postedNotifications_);
    // Categories are registered before the recorder is handed the center, so its first
    // notification finds them.
    recognition::TrackNotifier::registerCategories(*notificationCenter_);
    radioPlayer_->broadcastRecorder().setNotificationCenter(notificationCenter_.get());
}

// Called once by the delegate on the loop's first pass; every bus-backed object it needs is made
// here, not at launch.
std::unique_ptr<StatusBarController>
SorrelkinApp::makeStatusBarController(std::shared_ptr<OnboardingState> onboardingState)
{
    nowPlayingCenter_ = std::make_unique<platform::MprisNowPlayingCenter>(
        QDBusConnection::sessionBus(), platform::MprisNowPlayingCenter::Options{}, MonotonicClock::system());
    artworkSources_ = std::make_unique<recognition::SharedLoaderArtworkSources>(
        recognition::TrackArtworkLoader::shared(), recognition::StationLogoLoader::shared());
    appearance_ = std::make_unique<platform::PortalAppearance>(QDBusConnection::sessionBus());
    reduceMotion_ = std::make_unique<platform::PortalReduceMotion>(QDBusConnection::sessionBus());
    auto statusItem = std::make_unique<SharedStatusItem>(std::make_unique<platform::SystemTrayStatusItem>(programIcon()));
    // The raw pointer is taken before ownership moves into the services; from then on it points at
    // the controller's item.
    statusItem_ = statusItem.get();

    StatusBarController::Services services{
        .mainThread = *mainThread_,
        .statusItem = std::move(statusItem),
        .alerts = alerts_,
        .beeper = beeper_,
        .nowPlayingCenter = *nowPlayingCenter_,
        .artworkSources = *artworkSources_,
        .wallClock = WallClock::system(),
        .appearance = [this] {
            // The launch argument overrides whatever the desktop portal reports.
            return forcesDarkAppearance_ ? platform::Appearance::dark : appearance_->appearance();
        },
        .quitApplication = [] { QCoreApplication::quit(); },
    };
    services.urlOpener = &urlOpener_;
    services.fileRevealer = std::make_unique<platform::FileManager1Revealer>(QDBusConnection::sessionBus());
    services.cloudSync = &CloudSyncStatus::shared();
    services.loadSuggestions = [] { return SuggestedStations::load(ResourceLocator::bundled()); };
    services.reviewPromptDefaults = standardDefaults_;
    services.buildInfo = AppBuildInfo::current();
    // Runs each time a settings window needs content, so every captured member is read at that
    // moment, not at controller creation.
    services.windowContents.settings = [this](const SettingsWindowContext&) {
        return makeSettingsContent(SettingsContentSources{
            .defaults = standardDefaults_,
            .mainThread = *mainThread_,
            .recorder = radioPlayer_->broadcastRecorder(),
            .cloudSync = CloudSyncStatus::shared(),
            .launch = *launch_,
            .notificationCenter = notificationCenter_.get(),
            // No server running and none the bus would start: nothing we post can show. Not
            // known yet: no warning.
            .hasNotificationService =
                [this] {
                    return notificationActions_ && (!notificationActions_->hasLookedUpService() ||
                                                    notificationActions_->isServiceAvailable());
                },
            .urlOpener = &urlOpener_,
            .songIdentificationNote = [this] { return songIdentificationNote(recognitionSessions_.get()); },
        });
    };
    // Reads the same launch arguments as the constructor, this time for the
    // notification-announcing test argument.
    const auto& arguments = launch_->arguments();
    const bool announcesNotifications =
        std::find(arguments.begin(), arguments.end(), "-UITestingAnnounceNotifications") != arguments.end();
    // The storefront comes from the system locale name (for example en_US); announcePosted is an
    // empty function unless the test argument is present.
    services.trackNotifier = std::make_unique<recognition::TrackNotifier>(recognition::TrackNotifier::Services{
        .center = *notificationCenter_,
        .mainThread = *mainThread_,
        .defaults = standardDefaults_,
        .loadArtwork = {},
        .storefront = recognition::appleMusicStorefront(QLocale::system().name().toStdString()),
        .announcePosted = announcesNotifications
                              ? std::function<void()>([] { platform::announceNotificationPosted(QDBusConnection::sessionBus()); })
                              : std::function<void()>(),
    });
    services.notificationCenter = notificationCenter_.get();
    // Opens the destination without the flag set each time it is asked: an error yields no folder
    // and its description, success the folder's URL and an empty description.
    services.recordingsFolder = [this] {
        auto opened = radioPlayer_->broadcastRecorder().destinationStore().makeAccess(false);
        if (const auto* error = std::get_if<RecordingDestinationError>(&opened))
            return RecordingsFolder{std::nullopt, error->description};
        const auto& access = std::get<std::unique_ptr<RecordingDestinationAccess>>(opened);
        return RecordingsFolder{access->url(), {}};
    };
    services.pathMonitor = std::make_unique<platform::NetworkInformationPathMonitor>();
    services.sleepWatcher = std::make_unique<platform::LogindSleepWatcher>();
    services.windowContents.stations = stationsContent(urlOpener_);
    services.windowContents.stationChooser = makeStationChooserContent;
    // The About window sees recognition as available only when a session factory exists and
    // reports itself available.
    services.windowContents.about = [this] {
        return makeAboutContent(AboutWindowServices{
            .mainThread = *mainThread_,
            .opener = urlOpener_,
            .alerts = windowAlerts_,
            .recognitionAvailable = [this] { return recognitionSessions_ && recognitionSessions_->isAvailable(); },
        });
    };
    // Unlike the settings and history windows, the welcome content gets the note once, computed
    // when the content is made; reduce-motion is still asked later through its function.
    services.windowContents.welcome = [this](const WelcomeWindowContext& context) {
        return makeWelcomeContent(context, [this] { return reduceMotion_ && reduceMotion_->reduceMotion(); },
                                  songIdentificationNote(recognitionSessions_.get()));
    };
    // Whether sync is enabled is read once here, when the controller is built.
    services.windowContents.playbackHistory = playbackHistoryContent({
        .defaults = standardDefaults_,
        .syncEnabledForThisLaunch = launch_->isSyncEnabledForThisLaunch(),
        .opener = urlOpener_,
        .songIdentificationNote = [this] { return songIdentificationNote(recognitionSessions_.get()); },
    });
    auto controller = std::make_unique<StatusBarController>(modelContainer_, *player_, std::move(onboardingState),
                                                            std::move(services));
    // The controller is the connection's context, so appearance changes stop reaching it once it
    // is destroyed.
    QObject::connect(appearance_.get(), &platform::PortalAppearance::appearanceChanged, controller.get(),
                     [controller = controller.get()] { controller->handleAppearanceChange(); });
    return controller;
}

// Passed to the settings mirror in buildRunObjects; it does nothing.
void SorrelkinApp::requestPermissionForRemoteEnable(const std::string&)
{
    // Desktop notifications ask for no permission on this system: whoever posts them
    // takes the answer "granted" for itself.
}

} // namespace tovalune
