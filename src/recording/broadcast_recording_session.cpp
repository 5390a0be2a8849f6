// The recording file: starting it under its hidden partial name, finishing, checking and
// naming it.

#include "recording/broadcast_recording_capture.h"

#include <QUuid>

#include <cerrno>

#include "library/log/app_log.h"
#include "recording/locked_partial_file.h"
#include "recording/ogg_recording_ending.h"
#include "recording/recording_file_name.h"
#include "recording/recording_judgement.h"

namespace tovalune {

namespace {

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
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

void removeQuietly(const std::filesystem::path& file)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void logRecordingNote(const std::filesystem::path& file, const std::string& note)
{
    AppLog::Category::recording().log(AppLog::Level::warning,
                                      [&] { return "recording " + note + " path=" + file.string(); });
}

}  // namespace

std::optional<BroadcastRecordingCaptureError> BroadcastRecordingCapture::start(
    std::string_view fileExtension, std::unique_ptr<RecordingDestinationAccess> access,
    const std::string& stationName, std::chrono::system_clock::time_point startedAt)
{
    if (session_)
        return BroadcastRecordingCaptureError{std::string(kAlreadyRecording)};
    earlyEnding_.reset();
    // The stream may have changed between the availability report and the start.
    if (!latestFormat_ || tovalune::fileExtension(*latestFormat_) != fileExtension || !access)
        return BroadcastRecordingCaptureError{std::string(kFormatUnavailable)};
    const BroadcastRecordingFormat format = *latestFormat_;

    std::string identifier = newIdentifier();
    const std::string finalName = recordingFileName(stationName, startedAt, identifier, fileExtension);
    const std::filesystem::path folder = access->url();
    const std::filesystem::path finalURL = folder / finalName;
    const std::filesystem::path partialURL = folder / partialRecordingFileName(finalName, fileExtension);

    auto opened = RecordingFile::create(partialURL, handlers_.writeCall);
    if (std::holds_alternative<int>(opened))
        return BroadcastRecordingCaptureError{std::string(kCouldNotCreateFile)};
    RecordingFile file = std::get<RecordingFile>(std::move(opened));

    OggBytes headerPages;
    if (const auto codec = oggCodec(format)) {
        const OggRemuxResult started = oggRemuxer_.startRecording(*codec);
        if (!started) {
            file.close();
            removeQuietly(partialURL);
            return BroadcastRecordingCaptureError{std::string(describe(started.error()))};
        }
        headerPages = started.bytes();
        if (const auto failure = file.write(headerPages)) {
            oggRemuxer_.clearRecording();
            file.close();
            removeQuietly(partialURL);
            return BroadcastRecordingCaptureError{*failure};
        }
    }

    session_.emplace(Session{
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

BroadcastRecordingFinish BroadcastRecordingCapture::finish()
{
    if (!session_)
        return BroadcastRecordingCaptureError{std::string(kNotRecording)};

    // Why the remuxer could not end an Ogg stream; the file is then ended after its last
    // whole page instead.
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
    const auto removed = [&session](std::string description, std::string_view reason) -> BroadcastRecordingFinish {
        session.file.close();
        removeQuietly(session.partialURL);
        AppLog::Category::recording().log(AppLog::Level::notice, [&] {
            return "recording removed path=" + session.partialURL.string() + " reason=" + std::string(reason);
        });
        return BroadcastRecordingCaptureError{std::move(description)};
    };
    // A failed sync may have lost the newest bytes, not what came before: the check decides.
    if (auto failure = session.file.synchronizeAndClose())
        logRecordingNote(session.partialURL, "could not be synchronised: " + *failure);
    if (session.bytesWritten < kMinimumRecordingBytes)
        return removed(oggFailure.value_or(std::string(kNoPlayableAudio)),
                       "fewer than " + std::to_string(kMinimumRecordingBytes) + " bytes");

    std::string repairNote;
    if (oggFailure) {
        if (const auto locked = LockedPartialFile::lock(session.partialURL))
            repairNote = endOggRecording(*locked, session.partialURL).note;
    }
    const RecordingJudgement judgement = judgeRecording(
        session.partialURL, tovalune::fileExtension(session.format), handlers_.outputValidator, {}, repairNote);
    if (judgement.verdict != RecordingJudgement::Verdict::keep)
        return removed(oggFailure.value_or(std::string(kNoPlayableAudio)), judgement.note);
    const std::string& note = judgement.note;

    if (const int error = moveWithoutReplacing(session.partialURL, session.finalURL)) {
        // Its audio is good: left where it is, where the next start saves it if it can.
        const std::string why = error == EEXIST ? std::string(kDestinationExists) : systemErrorDescription(error);
        AppLog::Category::recording().log(AppLog::Level::warning, [&] {
            return "recording kept path=" + session.partialURL.string() + " reason=" + why;
        });
        return BroadcastRecordingCaptureError{why + " The recording was kept as \u201C" +
                                              session.partialURL.filename().string() + "\u201D."};
    }
    if (note.empty())
        AppLog::Category::logRecordingSaved(session.stationName, session.finalURL.string());
    else
        AppLog::Category::recording().log(AppLog::Level::warning, [&] {
            return "recording saved station=" + session.stationName + " path=" + session.finalURL.string() +
                   " note=" + note;
        });
    return session.finalURL;
}

void BroadcastRecordingCapture::abandonSession()
{
    if (!session_)
        return;
    oggRemuxer_.clearRecording();
    session_.reset();
}

}  // namespace tovalune
