/*
 * Owns one recording's lifecycle on the main thread. It starts the capture synchronously on the
 * capture's queue. The capture's later reports (availability, early endings, finishes) come back
 * through posts to the main thread that hold the Anchor only weakly, so a destroyed recorder just
 * drops them. Every outcome passes through receiveFinish or handleFailure. These set the state
 * only while session_ still names the recording reported on, so a late report about an older
 * recording never overwrites the state of a newer one. The leftover pass runs on a queue of its
 * own and polls a shared flag that the destructor raises.
 */
#include "recording/broadcast_recorder.h"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/settings/user_defaults.h"
#include "recording/joined_sentences.h"
#include "recording/leftover_recordings.h"

namespace tovalune {

// anchor_ is the only strong owner of this object. Once the recorder is destroyed, every weak copy
// fails to lock, and the posted work that holds one is skipped.
struct BroadcastRecorder::Anchor {
    BroadcastRecorder* recorder;
};

BroadcastRecorder::BroadcastRecorder(MainThread& mainThread, Services services, QObject* parent)
    : QObject(parent), mainThread_(mainThread), anchor_(std::make_shared<Anchor>(Anchor{this}))
{
    // One settings object is shared by the destination store and the notifier, so both read and
    // write the same values even when it is only the in-memory fallback.
    std::shared_ptr<platform::UserDefaults> defaults =
        services.defaults ? std::move(services.defaults) : platform::UserDefaults::inMemory(mainThread);
    destinationStore_ = std::make_unique<RecordingDestinationStore>(RecordingDestinationStore::Options{
        .fixedFolder = std::move(services.fixedFolder),
        .defaults = defaults,
        .bookmarks = std::move(services.folderBookmarks),
        .downloadsFolder = std::move(services.downloadsFolder),
    });
    notifier_ = std::make_unique<RecordingNotifier>(services.notificationCenter, defaults, mainThread);

    // The handlers run on the capture's queues and may fire after the recorder is gone, so they
    // capture the weak anchor rather than `this` and reach the recorder only on the main thread.
    std::weak_ptr<Anchor> anchor = anchor_;
    BroadcastRecordingCapture::Handlers handlers;
    handlers.onAvailability = [anchor, &mainThread](const BroadcastRecordingAvailability& availability,
                                                    std::int64_t generation) {
        mainThread.postWeak(anchor, [availability, generation](Anchor& alive) {
            alive.recorder->receiveAvailability(availability, generation);
        });
    };
    handlers.onEndingEarly = [anchor, &mainThread](std::uint64_t session) {
        mainThread.postWeak(anchor, [session](Anchor& alive) { alive.recorder->receiveEndingEarly(session); });
    };
    handlers.onFailure = [anchor, &mainThread](const BroadcastRecordingCapture::EarlyEnding& ended) {
        mainThread.postWeak(anchor, [ended](Anchor& alive) { alive.recorder->receiveEarlyEnding(ended); });
    };
    // The validator is copied before the handlers take it by move, so the leftover pass later
    // checks files with the same validator.
    validator_ = services.validator;
    handlers.outputValidator = std::move(services.validator);
    handlers.writeCall = std::move(services.writeCall);
    capture_ = std::make_shared<BroadcastRecordingCapture>(std::move(handlers));
}

BroadcastRecorder::BroadcastRecorder(MainThread& mainThread, QObject* parent)
    : BroadcastRecorder(mainThread, Services{}, parent)
{
}

BroadcastRecorder::~BroadcastRecorder()
{
    // The flag is raised before the queue is destroyed, so a running leftover pass stops after the
    // file in hand instead of working through the whole folder.
    stopsLeftoverWork_->store(true);
    leftoverWork_.reset();
}

void BroadcastRecorder::setAvailability(BroadcastRecordingAvailability availability)
{
    availability_ = std::move(availability);
    Q_EMIT availabilityChanged(availability_);
}

bool BroadcastRecorder::start(const std::string& stationName, std::chrono::system_clock::time_point startedAt)
{
    // Start checks in this order: already recording (false, nothing else), unavailable,
    // destination not openable, capture refused. Each refusal after the first goes through
    // handleFailure, which sets the failed state.
    if (state_.isRecording())
        return false;
    if (!availability_.isAvailable()) {
        handleFailure(availability_.reason(), stationName);
        return false;
    }
    auto opened = destinationStore_->makeAccess(true);
    if (const auto* error = std::get_if<RecordingDestinationError>(&opened)) {
        handleFailure(std::string(kCouldNotStartPrefix) + error->description, stationName);
        return false;
    }
    auto access = std::get<std::unique_ptr<RecordingDestinationAccess>>(std::move(opened));
    BroadcastRecordingCapture& capture = *capture_;
    const std::string extension = availability_.fileExtension();
    // The start and the session number are read inside one synchronous task on the capture's
    // queue, so the number belongs to the session this call started, not to one a later queued
    // task produced.
    const auto [refused, session] = capture.queue().sync([&] {
        auto failure = capture.start(extension, std::move(access), stationName, startedAt);
        return std::pair(std::move(failure), capture.sessionNumber());
    });
    if (refused) {
        handleFailure(std::string(kCouldNotStartPrefix) + refused->description, stationName);
        return false;
    }
    // session_ changes only on a successful start; stateIsAbout compares every later report
    // against it.
    session_ = session;
    setState(BroadcastRecordingState::recording(stationName, startedAt));
    return true;
}

void BroadcastRecorder::stopIfRecording()
{
    if (state_.isRecording())
        stop();
}

void BroadcastRecorder::stop()
{
    if (state_.isRecording())
        finishRecording(std::nullopt);
}

void BroadcastRecorder::abort(const std::string& message)
{
    if (state_.isRecording())
        finishRecording(message);
}

void BroadcastRecorder::finishRecording(std::optional<std::string> abortMessage)
{
    // Both values are copied because the result arrives later, possibly after a newer recording
    // has replaced state_ and session_.
    const std::string stationName = state_.stationName();
    const std::uint64_t session = session_;
    setState(BroadcastRecordingState::finishing(stationName));
    BroadcastRecordingCapture& capture = *capture_;
    // The writing ends at once on the capture's queue; checking and naming the file take
    // seconds and must not hold up the tray, so their result comes back later.
    auto settled = [anchor = std::weak_ptr<Anchor>(anchor_), &mainThread = mainThread_, session, stationName,
                    abortMessage](const BroadcastRecordingFinish& finish) {
        mainThread.postWeak(anchor, [session, stationName, abortMessage, finish](Anchor& alive) {
            alive.recorder->receiveFinish(session, stationName, abortMessage, finish);
        });
    };
    const auto started = capture.queue().sync([&] { return capture.finishInBackground(std::move(settled)); });
    // For settling, the result arrives through `settled`; for endedEarly, the capture's onFailure
    // report follows instead. Only notRecording is answered here at once, with an error that
    // becomes a failed state.
    switch (started) {
    case BroadcastRecordingCapture::FinishStart::settling:
    case BroadcastRecordingCapture::FinishStart::endedEarly:  // its own report follows
        return;
    case BroadcastRecordingCapture::FinishStart::notRecording:
        receiveFinish(session, stationName, abortMessage,
                      BroadcastRecordingCaptureError{std::string(BroadcastRecordingCapture::kNotRecording)});
        return;
    }
}

void BroadcastRecorder::receiveFinish(std::uint64_t session, const std::string& stationName,
                                      const std::optional<std::string>& abortMessage,
                                      const BroadcastRecordingFinish& finish)
{
    // Example: session 3 is stopped and session 4 starts before 3's result arrives. session_ is
    // then 4, so setsState is false: session 3 is still notified, and the state stays with session
    // 4.
    const bool setsState = stateIsAbout(session);
    // An abort counts as a failure even when the audio was saved; passing the finish lets the
    // message say where the file went.
    if (abortMessage) {
        handleFailure(*abortMessage, stationName, finish, setsState);
        return;
    }
    if (const auto* error = std::get_if<BroadcastRecordingCaptureError>(&finish)) {
        handleFailure(std::string(kCouldNotSavePrefix) + error->description, stationName, std::nullopt, setsState);
        return;
    }
    const auto& file = std::get<std::filesystem::path>(finish);
    // The last completed file is updated even when the state belongs to a newer recording, because
    // this file was saved either way.
    setLastCompletedURL(file);
    if (setsState)
        setState(BroadcastRecordingState::completed(file));
    notifier_->notifyRecordingSaved(file, stationName);
}

void BroadcastRecorder::receiveEndingEarly(std::uint64_t session)
{
    // Shows that the end is already under way; the failure itself follows through
    // receiveEarlyEnding.
    if (session == session_ && state_.isRecording())
        setState(BroadcastRecordingState::finishing(state_.stationName()));
}

void BroadcastRecorder::receiveEarlyEnding(const BroadcastRecordingCapture::EarlyEnding& ended)
{
    handleFailure(ended.message, ended.stationName, ended.ending, stateIsAbout(ended.session));
}

bool BroadcastRecorder::stateIsAbout(std::uint64_t session) const
{
    // Once the state is completed or failed this is false, so a second report for the same session
    // cannot set the state again.
    return session == session_ && (state_.isRecording() || state_.stateCase() == BroadcastRecordingState::Case::finishing);
}

void BroadcastRecorder::finishLeftoverRecordings()
{
    // A file being finished is not locked any more, and must not be taken for a leftover.
    if (state_.isRecording() || state_.stateCase() == BroadcastRecordingState::Case::finishing)
        return;
    // The folder as the store knows it, without opening it: a folder that is not there
    // holds nothing to finish, and is no problem to report.
    const std::filesystem::path folder = destinationStore_->directoryURL();
    // The error_code overload makes a missing or unreadable folder return false instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    // The queue is made on first use and kept, so repeated calls run one after another rather than
    // in parallel.
    if (!leftoverWork_)
        leftoverWork_ = std::make_unique<SerialQueue>("io.quorvane.Sorrelkin.BroadcastRecorder.leftovers");
    // The task captures copies of everything it needs, plus the shared flag. It touches the
    // recorder only through the weak anchor, after posting back to the main thread.
    leftoverWork_->async([folder, validator = validator_, stops = stopsLeftoverWork_, &mainThread = mainThread_,
                          anchor = std::weak_ptr<Anchor>(anchor_)] {
        std::vector<std::filesystem::path> saved;
        for (const LeftoverRecording& leftover :
             tovalune::finishLeftoverRecordings(folder, validator, [stops] { return stops->load(); })) {
            if (leftover.outcome == LeftoverRecording::Outcome::saved)
                saved.push_back(leftover.finalFile);
        }
        if (saved.empty())
            return;
        // Saved files sit unnoticed in the folder unless the user is told, as after a stop.
        mainThread.postWeak(anchor, [saved = std::move(saved)](Anchor& alive) {
            alive.recorder->notifier_->notifyUnfinishedRecordingsSaved(saved);
        });
    });
}

void BroadcastRecorder::setState(BroadcastRecordingState state)
{
    state_ = std::move(state);
    Q_EMIT stateChanged(state_);
}

void BroadcastRecorder::handleFailure(std::string message, std::optional<std::string> stationName,
                                      const std::optional<BroadcastRecordingFinish>& ending, bool setsState)
{
    // Failures with no station name given take the name of the recording that runs, if any.
    if (!stationName && state_.isRecording())
        stationName = state_.stationName();
    std::optional<std::filesystem::path> savedFile;
    std::string told = message;
    // There are three ways the file can have been left. A saved file is named in the text and
    // becomes the last completed one. An error that kept a file adds its own description. An error
    // that kept nothing adds the description after kNothingKeptPrefix.
    if (ending) {
        if (const auto* file = std::get_if<std::filesystem::path>(&*ending)) {
            savedFile = *file;
            told = joinedSentences(told, std::string(kSavedSoFarPrefix) + file->filename().string() + "\u201D.");
            setLastCompletedURL(*file);
        } else if (const auto& error = std::get<BroadcastRecordingCaptureError>(*ending); error.keptFile) {
            told = joinedSentences(told, error.description);
        } else {
            told = joinedSentences(told, std::string(kNothingKeptPrefix) + error.description);
        }
    }
    // The state holds the bare message. The notification gets the longer text, prefixed with the
    // station name, e.g. "Radio One: " + told.
    if (setsState)
        setState(BroadcastRecordingState::failed(std::move(message)));
    const std::string text = stationName ? *stationName + ": " + told : told;
    // The fallback closure holds the anchor weakly, so a notifier that calls it after the recorder
    // is gone runs nothing.
    notifier_->notifyRecordingStopped(
        text,
        [anchor = std::weak_ptr<Anchor>(anchor_), told, savedFile] {
            if (const auto alive = anchor.lock())
                alive->recorder->runFailureFallback(told, savedFile);
        },
        savedFile);
}

void BroadcastRecorder::runFailureFallback(const std::string& message,
                                           const std::optional<std::filesystem::path>& savedFile) const
{
    if (onFailureFallback_)
        onFailureFallback_(message, savedFile);
}

void BroadcastRecorder::setLastCompletedURL(const std::filesystem::path& file)
{
    lastCompletedURL_ = file;
    Q_EMIT lastCompletedURLChanged(lastCompletedURL_);
}

void BroadcastRecorder::receiveAvailability(const BroadcastRecordingAvailability& availability,
                                            std::int64_t generation)
{
    // The generation is compared when the post runs on the main thread, so a report sent before
    // the player raised the generation is dropped.
    if (generation != streamGeneration_)
        return;  // a late report of an earlier stream
    setAvailability(availability);
}

}  // namespace tovalune
