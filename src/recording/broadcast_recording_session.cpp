// The recording file: starting it under its hidden partial name, finishing, checking and
// naming it, and discarding it.

#include "recording/broadcast_recording_capture.h"

#include <QUuid>

#include <cerrno>

#include "library/log/app_log.h"
#include "recording/recording_file_name.h"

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

}  // namespace

std::optional<BroadcastRecordingCaptureError> BroadcastRecordingCapture::start(
    std::string_view fileExtension, std::unique_ptr<RecordingDestinationAccess> access,
    const std::string& stationName, std::chrono::system_clock::time_point startedAt)
{
    if (session_)
        return BroadcastRecordingCaptureError{std::string(kAlreadyRecording)};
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

    if (oggCodec(session_->format)) {
        const OggRemuxResult stopped = oggRemuxer_.stopRecording();
        std::optional<std::string> failure;
        if (!stopped)
            failure = std::string(describe(stopped.error()));
        else if (auto written = session_->file.write(stopped.bytes()))
            failure = std::move(written);
        else
            session_->bytesWritten += stopped.bytes().size();
        if (failure) {
            discardSession();
            return BroadcastRecordingCaptureError{*failure};
        }
    }

    flushSegments(true);
    if (!session_)
        return BroadcastRecordingCaptureError{std::string(kNotRecording)};  // a write failed and ended it

    Session session = std::move(*session_);
    session_.reset();
    const auto fail = [&](std::string description) -> BroadcastRecordingFinish {
        session.file.close();
        removeQuietly(session.partialURL);
        return BroadcastRecordingCaptureError{std::move(description)};
    };
    if (auto failure = session.file.synchronizeAndClose())
        return fail(std::move(*failure));
    if (session.bytesWritten < kMinimumRecordingBytes)
        return fail(std::string(kNoPlayableAudio));
    if (handlers_.outputValidator && !handlers_.outputValidator(session.partialURL, session.format))
        return fail(std::string(kNoPlayableAudio));
    if (const int error = moveWithoutReplacing(session.partialURL, session.finalURL)) {
        return fail(error == EEXIST ? std::string(kDestinationExists) : systemErrorDescription(error));
    }
    AppLog::Category::logRecordingSaved(session.stationName, session.finalURL.string());
    return session.finalURL;
}

void BroadcastRecordingCapture::discardSession()
{
    if (!session_)
        return;
    Session session = std::move(*session_);
    session_.reset();
    oggRemuxer_.clearRecording();
    session.file.close();
    removeQuietly(session.partialURL);
}

}  // namespace tovalune
