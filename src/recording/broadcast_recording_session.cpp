// The recording file: starting it under its hidden partial name and ending its writing; the
// checking and naming are settled in the background (ended_recording.h).

#include "recording/broadcast_recording_capture.h"

#include <QUuid>

#include <utility>

#include "library/log/app_log.h"
#include "recording/recording_file_name.h"

namespace tovalune {

namespace {

// Only the two Ogg formats map to a codec; an empty result marks a non-Ogg recording to callers.
std::optional<OggStreamCodec> oggCodec(BroadcastRecordingFormat format)
{
    switch (format) {
    case BroadcastRecordingFormat::oggOpus:
        return OggStreamCodec::opus;
    case BroadcastRecordingFormat::oggVorbis:
        return OggStreamCodec::vorbis;
    default:
        return std::nullopt;
    }
}

std::string newIdentifier()
{
    // A random Qt UUID, without braces and upper-cased, as Session::identifier expects.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

void removeQuietly(const std::filesystem::path& file)
{
    // Errors are discarded: it only clears away a partial file after a failed start.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void logRecordingNote(const std::filesystem::path& file, const std::string& note)
{
    AppLog::Category::recording().log(AppLog::Level::warning,
                                      [&] { return "recording " + note + " path=" + file.string(); });
}

}  // namespace

// An active session is rejected before anything else. The early-ending flag is cleared next, so
// even a start that then fails forgets an earlier early ending. The file is named from the
// station, start time and a fresh identifier, the partial file is created, and for Ogg the
// remuxer's header pages are written before the session exists.
std::optional<BroadcastRecordingCaptureError> BroadcastRecordingCapture::start(
    std::string_view fileExtension, std::unique_ptr<RecordingDestinationAccess> access,
    const std::string& stationName, std::chrono::system_clock::time_point startedAt)
{
    if (session_)
        return BroadcastRecordingCaptureError{std::string(kAlreadyRecording)};
    lastSessionEndedEarly_ = false;
    // The stream may have changed between the availability report and the start.
    if (!latestFormat_ || tovalune::fileExtension(*latestFormat_) != fileExtension || !access)
        return BroadcastRecordingCaptureError{std::string(kFormatUnavailable)};
    const BroadcastRecordingFormat format = *latestFormat_;

    std::string identifier = newIdentifier();
    const std::string finalName = recordingFileName(stationName, startedAt, identifier, fileExtension);
    const std::filesystem::path folder = access->url();
    const std::filesystem::path finalURL = folder / finalName;
    const std::filesystem::path partialURL = folder / partialRecordingFileName(finalName, fileExtension);

    // A fresh name: nothing there is ever emptied.
    auto opened = RecordingFile::create(partialURL, handlers_.writeCall);
    // The int alternative is a creation failure, and the user only sees the generic folder
    // message.
    if (std::holds_alternative<int>(opened))
        return BroadcastRecordingCaptureError{std::string(kCouldNotCreateFile)};
    RecordingFile file = std::get<RecordingFile>(std::move(opened));

    OggBytes headerPages;
    if (const auto codec = oggCodec(format)) {
        const OggRemuxResult started = oggRemuxer_.startRecording(*codec);
        // When the remuxer refuses, the just-created file is closed and removed, so a failed start
        // leaves no file.
        if (!started) {
            file.close();
            removeQuietly(partialURL);
            return BroadcastRecordingCaptureError{std::string(describe(started.error()))};
        }
        headerPages = started.bytes();
        if (const auto failure = file.write(headerPages)) {
            // startRecording already began the remuxer's recording, so a failed header write has
            // to clear it too.
            oggRemuxer_.clearRecording();
            file.close();
            removeQuietly(partialURL);
            return BroadcastRecordingCaptureError{*failure};
        }
    }

    // bytesWritten starts at the header size so the count matches the file's contents, and
    // ++sessionCount_ numbers sessions from 1.
    session_.emplace(Session{
        .number = ++sessionCount_,
        .stationName = stationName,
        .startedAt = startedAt,
        .identifier = std::move(identifier),
        .format = format,
        .partialURL = partialURL,
        .finalURL = finalURL,
        .file = std::move(file),
        .destinationAccess = std::move(access),
        .bytesWritten = headerPages.size(),
        .wroteInitialization = false,
        .activeContinuousConnectionID = 0,
        // Segments whose responses came before the start are not recorded.
        .minimumSegmentConnectionID = highestConnectionID_ + 1,
        .segments = {},
        .pendingSegmentBytes = 0,
    });
    AppLog::Category::logRecordingStarted(stationName, std::string(fileExtension));
    return std::nullopt;
}

BroadcastRecordingCapture::FinishStart BroadcastRecordingCapture::finishInBackground(
    std::function<void(const BroadcastRecordingFinish&)> settled)
{
    // exchange reads and clears the flag in one step, so only the first finish request after an
    // early ending sees endedEarly.
    if (!session_)
        return std::exchange(lastSessionEndedEarly_, false) ? FinishStart::endedEarly : FinishStart::notRecording;
    settleInBackground(closeSession(), std::move(settled));
    return FinishStart::settling;
}

// The Ogg end pages are produced before the forced segment flush. After an earlier write failure,
// appendToSession returns the stored failure, which becomes oggFailure, and the flush is skipped.
// An Ogg failure travels on to settling, while a segment failure is only logged. session_ is empty
// before settling begins.
EndedRecording BroadcastRecordingCapture::closeSession()
{
    std::optional<std::string> oggFailure;
    if (oggCodec(session_->format)) {
        const OggRemuxResult stopped = oggRemuxer_.stopRecording();
        if (!stopped)
            oggFailure = std::string(describe(stopped.error()));
        else if (auto failure = appendToSession(stopped.bytes()))
            oggFailure = std::move(failure);
    }
    if (session_->writeFailure) {
        // Nothing more reaches the file.
    } else if (const auto failure = flushSegments(true)) {
        logRecordingNote(session_->partialURL, "could not write its last segments: " + *failure);
    }
    Session session = std::move(*session_);
    session_.reset();
    return EndedRecording{
        .stationName = std::move(session.stationName),
        .fileExtension = std::string(tovalune::fileExtension(session.format)),
        .partialURL = std::move(session.partialURL),
        .finalURL = std::move(session.finalURL),
        .file = std::move(session.file),
        .destinationAccess = std::move(session.destinationAccess),
        .bytesWritten = session.bytesWritten,
        .oggFailure = std::move(oggFailure),
    };
}

void BroadcastRecordingCapture::settleInBackground(EndedRecording ended,
                                                   std::function<void(const BroadcastRecordingFinish&)> settled)
{
    // The task carries its own copies of the validator and the stop flag, and the settled callback
    // runs on the settling queue.
    settling_.async([ended = std::make_shared<EndedRecording>(std::move(ended)), settled = std::move(settled),
                     validator = handlers_.outputValidator, stops = stopsSettling_] {
        // The stop flag is polled during settling, so the destructor's grace period can cut a
        // check short.
        const BroadcastRecordingFinish finish = settleRecording(*ended, validator, [stops] { return stops->load(); });
        if (settled)
            settled(finish);
    });
}

void BroadcastRecordingCapture::abandonSession()
{
    // Nothing is flushed, no end pages are written and nothing is settled, so the partial file
    // stays on disk.
    if (!session_)
        return;
    oggRemuxer_.clearRecording();
    session_.reset();
}

}  // namespace tovalune
