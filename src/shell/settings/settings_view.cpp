/*
 * Builds the Settings form as four group boxes inside a scroll area. refreshForm recomputes every
 * note, the sync restart row, the folder line and the launch-at-login box from cached fields and
 * the services. Switches write straight to the user defaults. reloadSettings copies the defaults
 * back into the switches whenever the defaults report a change, and signals from the store and
 * cloud sync also call refreshForm. Asynchronous results come back through callbacks that hold a
 * QPointer, so they do nothing once the view is gone.
 */
#include "shell/settings/settings_view.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "library/cloud_sync_status.h"
#include "library/launch_mode.h"
#include "library/log/app_log.h"
#include "platform/desktop/notification_center.h"
#include "platform/desktop/plain_text_tool_tip.h"
#include "platform/desktop/window_brought_back.h"
#include "platform/desktop/url_opener.h"
#include "recognition/notifications/track_notifier.h"
#include "recording/recording_destination_store.h"
#include "recording/recording_notifier.h"
#include "shell/windows/middle_elided_label.h"
#include "shell/settings/settings_note.h"

namespace tovalune {

namespace {

constexpr int kFormPadding = 8;

const char* const kNoNotificationService =
    "No notification service is running, so Tovalune cannot show notifications.";
const char* const kSyncUnavailable =
    "Syncing between devices is not available on this system, so stations and history stay on this computer.";

// The explicit length is passed, so the view does not need to be null-terminated.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QGroupBox* section(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(6);
    return box;
}

// This is valid only for boxes made by section(), because the static_cast assumes their layout is
// a QVBoxLayout.
QVBoxLayout& rowsOf(QGroupBox& box) { return static_cast<QVBoxLayout&>(*box.layout()); }

} // namespace

SettingsView::SettingsView(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedSize(kWidth, kHeight);

    auto* form = new QWidget;
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(kFormPadding, kFormPadding, kFormPadding, kFormPadding);
    sections->addWidget(makeGeneralSection());
    sections->addWidget(makeTrackSection());
    sections->addWidget(makeDirectorySection());
    sections->addWidget(makeRecordingsSection());
    // The stretch keeps the sections at the top when the form is shorter than the window.
    sections->addStretch(1);

    // Long texts in a larger font still reach every row.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With a resizable widget and no horizontal scroll bar, the form takes the viewport's width
    // and scrolls only vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    RecordingDestinationStore& store = services_.recordingDestination;
    // Changes in the store re-run refreshForm so the folder path, the buttons and any access error
    // stay current.
    connect(&store, &RecordingDestinationStore::directoryURLChanged, this, [this] { refreshForm(); });
    connect(&store, &RecordingDestinationStore::accessErrorChanged, this, [this] { refreshForm(); });
    if (services_.cloudSync != nullptr)
        connect(services_.cloudSync, &CloudSyncStatus::stateChanged, this, [this] { refreshForm(); });
    // Another device may switch a synced setting while the form is open.
    settingsSubscription_ = services_.defaults->subscribe([this](const std::string&) { reloadSettings(); });

    // This is set before reloadSettings because that call's refreshForm checks the launch box from
    // this field.
    launchAtLoginEnabled_ = services_.loginItem->status() == platform::LoginItem::Status::enabled;
    // This must come after the make*Section calls, because it uses their switches.
    reloadSettings();
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::makeGeneralSection()
{
    auto* box = section(QStringLiteral("General"), this);
    QVBoxLayout& rows = rowsOf(*box);

    launchAtLogin_ = new QCheckBox(QStringLiteral("Launch at login"), box);
    launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
    // clicked fires only for user action, so setChecked in refreshForm never registers or
    // unregisters the login item.
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) { setLaunchAtLogin(on); });
    rows.addWidget(launchAtLogin_);
    launchAtLoginNote_ = new SettingsNote("launchAtLoginMessage", box);
    rows.addWidget(launchAtLoginNote_);

    // Without cloud sync, the sync checkbox is a plain one with no handler; it is disabled below,
    // and reloadSettings always leaves it unchecked.
    sync_ = services_.hasCloudSync ? settingSwitch(QStringLiteral("Sync with iCloud"), "iCloudSync", kSyncKey)
                                   : new QCheckBox(QStringLiteral("Sync between devices"), box);
    sync_->setObjectName(QStringLiteral("iCloudSync"));
    sync_->setEnabled(services_.hasCloudSync);
    rows.addWidget(sync_);

    // Whether this row is visible is decided in refreshForm.
    syncRestartRow_ = new QWidget(box);
    auto* restart = new QHBoxLayout(syncRestartRow_);
    restart->setContentsMargins(0, 0, 0, 0);
    syncRestartText_ = new SettingsNote("syncRestartText", syncRestartRow_);
    restart->addWidget(syncRestartText_, 1, Qt::AlignVCenter);
    auto* restartButton = new QPushButton(QStringLiteral("Restart Tovalune"), syncRestartRow_);
    restartButton->setObjectName(QStringLiteral("restartForSync"));
    connect(restartButton, &QPushButton::clicked, this, [this] { relaunchForSync(); });
    restart->addWidget(restartButton, 0, Qt::AlignVCenter);
    rows.addWidget(syncRestartRow_);
    syncStatus_ = new SettingsNote("syncStatus", box);
    rows.addWidget(syncStatus_);
    return box;
}

QWidget* SettingsView::makeTrackSection()
{
    auto* box = section(QStringLiteral("Track Information"), this);
    QVBoxLayout& rows = rowsOf(*box);
    trackNotifications_ =
        settingSwitch(QStringLiteral("Notify when the song changes"), "trackNotifications", kTrackNotificationsKey);
    rows.addWidget(trackNotifications_);
    trackNotificationsNote_ = new SettingsNote("trackNotificationsNote", box);
    rows.addWidget(trackNotificationsNote_);
    return box;
}

QWidget* SettingsView::makeDirectorySection()
{
    auto* box = section(QStringLiteral("Station Directory"), this);
    QVBoxLayout& rows = rowsOf(*box);
    directoryRefresh_ = settingSwitch(QStringLiteral("Automatically refresh station information"), "directoryRefresh",
                                      kDirectoryRefreshKey);
    rows.addWidget(directoryRefresh_);
    auto* note = new SettingsNote("directoryRefreshNote", box);
    note->showNote(SettingsNote::Symbol::none,
                   QStringLiteral("Uses the community-run Radio Browser directory at most once per station each day. "
                                  "Matching a manually added station sends its stream URL; station logos may be "
                                  "downloaded from third-party websites. Playback never depends on this service."));
    rows.addWidget(note);
    return box;
}

QWidget* SettingsView::makeRecordingsSection()
{
    auto* box = section(QStringLiteral("Recordings"), this);
    QVBoxLayout& rows = rowsOf(*box);

    auto* folderRow = new QHBoxLayout;
    auto* folderTitle = new QLabel(QStringLiteral("Folder"), box);
    folderRow->addWidget(folderTitle);
    folderRow->addSpacing(12);
    folderPath_ = new MiddleElidedLabel(box);
    folderPath_->setObjectName(QStringLiteral("recordingFolderPath"));
    folderPath_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The placeholder-text role shows the path in a dimmed colour.
    folderPath_->setForegroundRole(QPalette::PlaceholderText);
    folderRow->addWidget(folderPath_, 1);
    rows.addLayout(folderRow);

    folderButtons_ = new QWidget(box);
    folderButtons_->setObjectName(QStringLiteral("recordingFolderButtons"));
    auto* buttons = new QHBoxLayout(folderButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The slot captures this and the member pointer by value; the by-reference captures are used
    // only while the buttons are being built.
    auto addButton = [&](const QString& title, const char* objectName, void (SettingsView::*action)()) {
        auto* button = new QPushButton(title, folderButtons_);
        button->setObjectName(QString::fromLatin1(objectName));
        connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        buttons->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    addButton(QStringLiteral("Choose…"), "chooseRecordingFolder", &SettingsView::chooseRecordingFolder);
    addButton(QStringLiteral("Show in Folder"), "showRecordingFolder", &SettingsView::showRecordingFolder);
    // The Restore Default button is kept so refreshForm can enable it only when there is something
    // to restore.
    restoreDefault_ = addButton(QStringLiteral("Restore Default"), "restoreDefaultRecordingFolder",
                                &SettingsView::restoreDefaultRecordingFolder);
    buttons->addStretch(1);
    rows.addWidget(folderButtons_);

    folderStatus_ = new SettingsNote("recordingFolderStatus", box);
    rows.addWidget(folderStatus_);

    recordingNotifications_ = settingSwitch(QStringLiteral("Notify when a recording finishes or fails"),
                                            "recordingNotifications", kRecordingNotificationsKey);
    rows.addWidget(recordingNotifications_);
    recordingNotificationsWarning_ = new SettingsNote("recordingNotificationsWarning", box);
    rows.addWidget(recordingNotificationsWarning_);

    auto* note = new SettingsNote("recordingNote", box);
    note->showNote(SettingsNote::Symbol::none,
                   QStringLiteral("Recording remains active while buffering. Stopping playback, changing station, or "
                                  "quitting Tovalune finishes it. If playback or writing fails, the recording ends "
                                  "early and what was recorded so far is saved."));
    rows.addWidget(note);
    return box;
}

QCheckBox* SettingsView::settingSwitch(const QString& title, const char* objectName, std::string_view key)
{
    auto* box = new QCheckBox(title, this);
    box->setObjectName(QString::fromLatin1(objectName));
    // Only the user's own clicks write and ask; reloading the value does neither.
    connect(box, &QCheckBox::clicked, this, [this, key](bool on) {
        // Every caller passes one of the static key constants, so the view captured here stays
        // valid.
        services_.defaults->set(key, on);
        // Permission is asked only when a notification switch is turned on; the argument chooses
        // the recording or track notifier's completion handler.
        if (on && key == kTrackNotificationsKey)
            requestNotificationPermission(false);
        if (on && key == kRecordingNotificationsKey)
            requestNotificationPermission(true);
        refreshForm();
    });
    return box;
}

void SettingsView::reloadSettings()
{
    const platform::UserDefaults& defaults = *services_.defaults;
    // An unset key shows as unchecked. setChecked does not emit clicked, so nothing is written
    // back.
    trackNotifications_->setChecked(defaults.boolValue(kTrackNotificationsKey).value_or(false));
    recordingNotifications_->setChecked(defaults.boolValue(kRecordingNotificationsKey).value_or(false));
    directoryRefresh_->setChecked(defaults.boolValue(kDirectoryRefreshKey).value_or(false));
    sync_->setChecked(services_.hasCloudSync && isSyncPreferenceEnabled(defaults));
    refreshForm();
}

void SettingsView::setRecordingState(const BroadcastRecordingState& state)
{
    recordingState_ = state;
    refreshForm();
}

void SettingsView::setLaunchAtLogin(bool enabled)
{
    platform::LoginItem& item = *services_.loginItem;
    // An empty result means success; otherwise it holds the failure message.
    const auto failure = enabled ? item.registerItem() : item.unregisterItem();
    if (!failure) {
        refreshLaunchAtLogin();
        return;
    }
    // After a failure, the real status is read again so the box shows what is registered, and the
    // message appears as an info note.
    launchAtLoginEnabled_ = item.status() == platform::LoginItem::Status::enabled;
    launchAtLoginMessage_ = *failure;
    refreshForm();
}

void SettingsView::refreshLaunchAtLogin()
{
    const auto status = services_.loginItem->status();
    launchAtLoginEnabled_ = status == platform::LoginItem::Status::enabled;
    if (status == platform::LoginItem::Status::requiresApproval)
        launchAtLoginMessage_ = "Approve Tovalune in System Settings → General → Login Items.";
    else
        launchAtLoginMessage_.reset();
    refreshForm();
}

void SettingsView::refreshNotificationPermission()
{
    // Without a hasNotificationService function, notifications are never marked as denied. When
    // the function returns false, a warning appears under each checked notification switch.
    notificationsDenied_ = services_.hasNotificationService && !services_.hasNotificationService();
    refreshForm();
}

void SettingsView::requestNotificationPermission(bool forRecordings)
{
    // Because followUp holds a QPointer, it does nothing after the view has been destroyed.
    auto followUp = [view = QPointer<SettingsView>(this)] {
        if (view)
            view->refreshNotificationPermission();
    };
    // With no notification center there is nothing to ask, so only the service check runs again.
    if (services_.notificationCenter == nullptr) {
        followUp();
        return;
    }
    // The reference is captured, which relies on Services requiring mainThread to outlive the
    // view.
    MainThread& mainThread = services_.mainThread;
    services_.notificationCenter->requestAuthorization(
        [forRecordings, &mainThread, followUp](bool granted, const std::optional<std::string>& error) {
            if (forRecordings)
                RecordingNotifier::authorizationRequestCompleted(granted, error, mainThread, followUp);
            else
                recognition::TrackNotifier::authorizationCompletion(granted, error, mainThread, followUp);
        });
}

void SettingsView::chooseRecordingFolder()
{
    const platform::FolderChoice choice{
        .title = "Choose Recording Folder",
        .acceptLabel = "Choose",
        .message = "New recordings will be saved directly in the selected folder.",
        .startFolder = services_.recordingDestination.directoryURL(),
    };
    services_.folderChooser->chooseFolder(
        *this, choice, [view = QPointer<SettingsView>(this)](const std::optional<std::filesystem::path>& folder) {
            // If the chooser is cancelled or the view is gone, nothing changes and any earlier
            // message stays.
            if (!view || !folder)
                return;
            // A failure message here takes precedence over the store's own accessError in
            // refreshForm.
            if (const auto error = view->services_.recordingDestination.chooseDirectory(*folder))
                view->recordingFolderMessage_ = "Could not use that folder: " + error->description;
            else
                view->recordingFolderMessage_.reset();
            view->refreshForm();
        });
}

void SettingsView::showRecordingFolder()
{
    // The result is a variant holding either a RecordingDestinationError or an access object.
    auto opened = services_.recordingDestination.makeAccess(true);
    if (const auto* error = std::get_if<RecordingDestinationError>(&opened)) {
        recordingFolderMessage_ = "Could not open the recordings folder: " + error->description;
        refreshForm();
        return;
    }
    auto& access = *std::get<std::unique_ptr<RecordingDestinationAccess>>(opened);
    recordingFolderMessage_.reset();
    // With no opener nothing is opened and no message is shown.
    if (services_.urlOpener != nullptr) {
        // Nothing may open folders at all: the user still learns where the folder is.
        services_.urlOpener->open(
            QUrl::fromLocalFile(QString::fromStdString(access.url().string())).toString().toStdString(),
            [view = QPointer<SettingsView>(this), folder = access.url()](bool shown) {
                // The message is set only for a failure reported while the view still exists.
                if (shown || !view)
                    return;
                view->recordingFolderMessage_ =
                    "Could not open the recordings folder: no application could show the folder “" + folder.string() +
                    "”.";
                view->refreshForm();
            });
    }
    // Access stops right after open is called, not when the opener's callback runs.
    access.stopAccessing();
    // This shows the cleared message, or keeps the form current if nothing else changed.
    refreshForm();
}

void SettingsView::restoreDefaultRecordingFolder()
{
    services_.recordingDestination.resetToDefault();
    recordingFolderMessage_.reset();
    refreshForm();
}

void SettingsView::relaunchForSync()
{
    // A new instance is started with kRelaunchArgument. This instance quits only if that start
    // succeeded; a failure is logged and the form stays open.
    const auto failure =
        services_.launcher->startDetached(services_.programPath, {std::string(kRelaunchArgument)});
    if (failure) {
        AppLog::Category::logRelaunchFailure(*failure);
        return;
    }
    // quit may be empty; in that case the new instance runs alongside this one.
    if (services_.quit)
        services_.quit();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window left open is brought back, by the menu or by the user: AudD may have refused
    // the token meanwhile. Only the window itself is told.
    window()->installEventFilter(this);
    refreshSongIdentificationNote();
    refreshLaunchAtLogin();
    refreshNotificationPermission();
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's own events are checked, and only a window coming back triggers the
    // refresh.
    if (watched == window() && platform::isWindowComingBack(*event)) {
        refreshSongIdentificationNote();
        refreshForm();
    }
    // The base result is returned, so this filter never swallows an event.
    return QWidget::eventFilter(watched, event);
}

void SettingsView::refreshSongIdentificationNote()
{
    // The token file may have been mended, or spoiled, since the window was last shown.
    songIdentificationNote_ = services_.songIdentificationNote ? services_.songIdentificationNote() : std::nullopt;
}

void SettingsView::refreshForm()
{
    launchAtLogin_->setChecked(launchAtLoginEnabled_);
    if (launchAtLoginMessage_)
        launchAtLoginNote_->showNote(SettingsNote::Symbol::info, QString::fromStdString(*launchAtLoginMessage_));
    else
        launchAtLoginNote_->hide();

    const bool syncOn = sync_->isChecked();
    // Example: sync is available, a relaunch is offered, this launch started without sync, and the
    // switch is now on. The row then reads "Sync starts…" and the status line is hidden.
    const bool showsRestart =
        services_.hasCloudSync && services_.offersRelaunch && syncOn != services_.isSyncEnabledForThisLaunch;
    syncRestartRow_->setVisible(showsRestart);
    if (showsRestart) {
        syncRestartText_->showNote(SettingsNote::Symbol::none,
                                   syncOn ? QStringLiteral("Sync starts after Tovalune restarts.")
                                          : QStringLiteral("Sync stops after Tovalune restarts. Stations and history "
                                                           "already in iCloud stay there."));
        syncStatus_->hide();
    } else if (!services_.hasCloudSync) {
        syncStatus_->showNote(SettingsNote::Symbol::none, QString::fromLatin1(kSyncUnavailable));
    } else if (services_.cloudSync != nullptr) {
        syncStatus_->showNote(SettingsNote::Symbol::none, qs(services_.cloudSync->statusText()));
    } else {
        syncStatus_->hide();
    }

    // The warning replaces the usual caption only while the switch is on and notifications are
    // denied.
    if (trackNotifications_->isChecked() && notificationsDenied_) {
        trackNotificationsNote_->showNote(SettingsNote::Symbol::warning, QString::fromLatin1(kNoNotificationService));
    } else {
        QString note = QStringLiteral("Notifications are available only for stations with real song titles.");
        // Any song-identification note is appended to the caption after a space.
        if (songIdentificationNote_)
            note += QLatin1Char(' ') + qs(*songIdentificationNote_);
        trackNotificationsNote_->showNote(SettingsNote::Symbol::none, note);
    }

    const RecordingDestinationStore& store = services_.recordingDestination;
    folderPath_->setFullText(QString::fromStdString(store.displayPath()));
    folderPath_->setToolTip(platform::plainTextToolTip(QString::fromStdString(store.directoryURL().string())));
    const bool isRecording = recordingState_.isRecording();
    // While recording, all three folder buttons are disabled together.
    folderButtons_->setEnabled(!isRecording);
    // Restore Default is enabled when a bookmark is stored or when the folder differs from the
    // default.
    restoreDefault_->setEnabled(store.bookmarkData().has_value() ||
                                store.directoryURL() != store.defaultDirectoryURL());
    if (isRecording) {
        folderStatus_->showNote(SettingsNote::Symbol::recording,
                                QStringLiteral("The recording folder cannot be changed while recording."));
    } else if (const auto& problem = recordingFolderMessage_ ? recordingFolderMessage_ : store.accessError()) {
        folderStatus_->showNote(SettingsNote::Symbol::warning, QString::fromStdString(*problem));
    } else {
        folderStatus_->hide();
    }

    // This warning has no normal caption, so it is hidden unless both conditions hold.
    if (recordingNotifications_->isChecked() && notificationsDenied_)
        recordingNotificationsWarning_->showNote(SettingsNote::Symbol::warning,
                                                 QString::fromLatin1(kNoNotificationService));
    else
        recordingNotificationsWarning_->hide();
}

} // namespace tovalune
