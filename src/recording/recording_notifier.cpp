/*
 * Posts desktop notifications about saved and stopped recordings, gated by a boolean user setting
 * that is read on each call. Every notification that reaches the center goes through post, which
 * builds a fresh request and marks it as a recording notification. When there is a file, post also
 * attaches its name and the recording category. When a stopped notification will not be shown, its
 * fallback is queued on the main thread instead: when the setting is off, the center is null, or
 * the center reports an error.
 */
#include "recording/recording_notifier.h"

#include <QUuid>

#include <algorithm>
#include <string>
#include <utility>

#include "library/log/app_log.h"
#include "platform/desktop/notification_center.h"
#include "platform/settings/user_defaults.h"
#include "recognition/notifications/track_notifier.h"
#include "recording/recording_file_name.h"

namespace tovalune {

RecordingNotifier::RecordingNotifier(platform::NotificationCenter* center,
                                     std::shared_ptr<platform::UserDefaults> defaults, MainThread& mainThread)
    : center_(center), defaults_(std::move(defaults)), mainThread_(mainThread)
{
}

void RecordingNotifier::notifyRecordingSaved(const std::filesystem::path& file, const std::string& stationName)
{
    if (!isEnabled())
        return;
    const std::string filename = file.filename().string();
    // No fallback here, so a saved notification that cannot be shown is simply dropped.
    post(std::string(kSavedTitle), stationName + " was saved as \u201C" + filename + "\u201D.", filename, {});
}

void RecordingNotifier::notifyUnfinishedRecordingsSaved(const std::vector<std::filesystem::path>& files)
{
    // An empty list posts nothing, which also keeps newest from ever being the end iterator.
    if (files.empty() || !isEnabled())
        return;
    // Final names hold the start time after the station name; the newest is the one the
    // user most likely wants, and revealing it shows the others beside it.
    const auto newest = std::max_element(files.begin(), files.end(), [](const auto& a, const auto& b) {
        // Compares start times parsed from the file names; among equal times max_element keeps the
        // first.
        return recordingNameParts(a.filename().string()).startTime < recordingNameParts(b.filename().string()).startTime;
    });
    const std::string filename = newest->filename().string();
    // One file gets exactly the text of a regular save, with the station name taken back out of
    // its file name.
    if (files.size() == 1) {
        notifyRecordingSaved(*newest, recordingNameParts(filename).stationName);
        return;
    }
    post(std::string(kSavedTitle),
         std::to_string(files.size()) + " unfinished recordings were saved, the newest as \u201C" + filename + "\u201D.",
         filename, {});
}

void RecordingNotifier::notifyRecordingStopped(const std::string& text, std::function<void()> fallback,
                                               const std::optional<std::filesystem::path>& savedFile)
{
    // The setting is off, so the fallback replaces the notification, on the main thread.
    if (!isEnabled()) {
        if (fallback)
            mainThread_.post(std::move(fallback));
        return;
    }
    std::optional<std::string> filename;
    if (savedFile)
        filename = savedFile->filename().string();
    post(std::string(kStoppedTitle), text, std::move(filename), std::move(fallback));
}

void RecordingNotifier::authorizationRequestCompleted(bool, const std::optional<std::string>& error,
                                                      MainThread& mainThread, std::function<void()> completion)
{
    // The granted flag is ignored; only an error is logged, and completion runs either way.
    if (error)
        AppLog::Category::logRecordingNotificationAuthorizationFailure(*error);
    if (completion)
        mainThread.post(std::move(completion));
}

bool RecordingNotifier::isEnabled() const
{
    // Missing defaults, or a missing key, count as off.
    return defaults_ && defaults_->boolValue(kSettingKey).value_or(false);
}

void RecordingNotifier::post(std::string title, std::string body, std::optional<std::string> filename,
                             std::function<void()> fallback)
{
    // No notification center, so nothing can be shown and the fallback runs in its place.
    if (center_ == nullptr) {
        if (fallback)
            mainThread_.post(std::move(fallback));
        return;
    }
    platform::NotificationRequest request;
    // A new identifier each time: recording notifications never replace one another.
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    request.title = std::move(title);
    request.body = std::move(body);
    // Only requests that carry a file name get the recording category, which is the one meant to
    // offer showing the file.
    if (filename)
        request.categoryIdentifier = std::string(recognition::TrackNotifier::kRecordingCategory);
    request.userInfo.recordingFilename = std::move(filename);
    request.userInfo.isRecordingNotification = true;
    // The callback owns the fallback and reaches the main thread by reference, which the
    // constructor's contract keeps alive. On success the fallback is dropped unrun; on failure it
    // is logged and then queued.
    center_->add(std::move(request), [&mainThread = mainThread_, fallback = std::move(fallback)](
                                         const std::optional<std::string>& error) mutable {
        if (!error)
            return;
        AppLog::Category::logRecordingNotificationPostFailure(*error);
        if (fallback)
            mainThread.post(std::move(fallback));
    });
}

}  // namespace tovalune
