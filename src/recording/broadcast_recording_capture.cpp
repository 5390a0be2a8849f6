#include "recording/broadcast_recording_capture.h"

#include <algorithm>
#include <utility>

#include "playback/ogg/ogg_content_type.h"

namespace tovalune {

namespace {

constexpr std::string_view kEncryptedHlsMarker = "reason=encrypted";
constexpr std::string_view kByteRangeHlsMarker = "reason=byte-range";
constexpr std::string_view kUnknownMediaType = "unknown";

// The content type's first non-empty piece before a ";", as written.
std::string_view mediaTypeAsWritten(std::string_view contentType)
{
    std::size_t start = 0;
    while (start <= contentType.size()) {
        const std::size_t end = std::min(contentType.find(';', start), contentType.size());
        if (end > start)
            return contentType.substr(start, end - start);
        start = end + 1;
    }
    return kUnknownMediaType;
}

BroadcastRecordingAvailability unrecordable(const std::optional<std::string>& contentType)
{
    if (!contentType)
        return BroadcastRecordingAvailability::unavailable("This stream format cannot be recorded (" +
                                                           std::string(kUnknownMediaType) + ")");
    if (contentType->find(kEncryptedHlsMarker) != std::string::npos)
        return BroadcastRecordingAvailability::unavailable(
            std::string(BroadcastRecordingAvailability::kEncryptedHlsReason));
    if (contentType->find(kByteRangeHlsMarker) != std::string::npos)
        return BroadcastRecordingAvailability::unavailable(
            std::string(BroadcastRecordingAvailability::kByteRangeHlsReason));
    return BroadcastRecordingAvailability::unavailable("This stream format cannot be recorded (" +
                                                       std::string(mediaTypeAsWritten(*contentType)) + ")");
}

}  // namespace

BroadcastRecordingCapture::BroadcastRecordingCapture(Handlers handlers)
    : handlers_(std::move(handlers)), queue_(std::string(kQueueLabel))
{
}

BroadcastRecordingCapture::~BroadcastRecordingCapture() = default;

void BroadcastRecordingCapture::receive(std::span<const std::uint8_t> bytes, std::int64_t connectionID,
                                        std::int64_t generation)
{
    if (bytes.empty())
        return;
    queue_.async([this, data = std::vector<std::uint8_t>(bytes.begin(), bytes.end()), connectionID, generation] {
        handleData(generation, data, connectionID);
    });
}

void BroadcastRecordingCapture::resourceDidComplete(std::int64_t connectionID, bool success, std::int64_t generation)
{
    queue_.async([this, connectionID, success, generation] { handleCompletion(generation, connectionID, success); });
}

void BroadcastRecordingCapture::reset(std::int64_t generation)
{
    generation_ = generation;
    resources_.clear();
    highestConnectionID_ = 0;
    latestFormat_.reset();
    initializationData_.clear();
    initializationData_.shrink_to_fit();
    initializationConnectionID_ = 0;
    oggConnectionID_ = 0;
    oggRemuxer_.reset();
}

void BroadcastRecordingCapture::handleResponse(const std::optional<std::string>& contentType,
                                               stream::StreamCaptureResourceKind kind, std::int64_t connectionID,
                                               std::int64_t generation)
{
    if (generation != generation_)
        return;
    highestConnectionID_ = std::max(highestConnectionID_, connectionID);

    Resource resource;
    resource.kind = kind;
    const std::optional<std::string_view> contentTypeView =
        contentType ? std::optional<std::string_view>(*contentType) : std::nullopt;
    if (kind == stream::StreamCaptureResourceKind::continuous && isOggContentType(contentTypeView))
        resource.isOgg = true;
    else
        resource.format = recordingFormat(contentType, kind);
    resources_[connectionID] = resource;

    if (resource.format)
        latestFormat_ = resource.format;
    if (resource.isOgg && connectionID > oggConnectionID_) {
        oggConnectionID_ = connectionID;
        oggRemuxer_.reset();
    }
    if (kind == stream::StreamCaptureResourceKind::hlsInitialization && connectionID > initializationConnectionID_) {
        initializationData_.clear();
        initializationConnectionID_ = connectionID;
    }

    if (resource.isOgg)
        report(BroadcastRecordingAvailability::unavailable(
                   std::string(BroadcastRecordingAvailability::kWaitingForOggHeadersReason)),
               generation);
    else if (resource.format)
        report(BroadcastRecordingAvailability::available(std::string(fileExtension(*resource.format))), generation);
    else
        report(unrecordable(contentType), generation);
}

BroadcastRecordingFinish BroadcastRecordingCapture::finishSession()
{
    return BroadcastRecordingCaptureError{"There is no recording to finish."};
}

void BroadcastRecordingCapture::handleData(std::int64_t generation, const std::vector<std::uint8_t>& bytes,
                                           std::int64_t connectionID)
{
    if (generation != generation_)
        return;
    const auto found = resources_.find(connectionID);
    if (found == resources_.end())
        return;  // no response seen for it yet
    const Resource& resource = found->second;

    if (resource.isOgg) {
        if (connectionID != oggConnectionID_)
            return;  // an older Ogg connection
        const OggRemuxUpdate update = oggRemuxer_.process(bytes);
        if (update.detectedCodec)
            adoptOggCodec(*update.detectedCodec, generation);
        // The update's pages and failures concern a recording session only.
        return;
    }

    if (resource.kind == stream::StreamCaptureResourceKind::hlsInitialization) {
        if (connectionID != initializationConnectionID_ || initializationData_.size() >= kMaximumInitializationBytes)
            return;
        const std::size_t room = kMaximumInitializationBytes - initializationData_.size();
        const std::size_t taken = std::min(room, bytes.size());
        initializationData_.insert(initializationData_.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(taken));
        return;
    }

    // Continuous streams and HLS media segments are written only into a session.
}

void BroadcastRecordingCapture::handleCompletion(std::int64_t generation, std::int64_t, bool)
{
    if (generation != generation_ || !hasSession())
        return;
    // Completed HLS segments matter only to a session.
}

void BroadcastRecordingCapture::adoptOggCodec(OggStreamCodec codec, std::int64_t generation)
{
    const BroadcastRecordingFormat format =
        codec == OggStreamCodec::vorbis ? BroadcastRecordingFormat::oggVorbis : BroadcastRecordingFormat::oggOpus;
    latestFormat_ = format;
    report(BroadcastRecordingAvailability::available(std::string(fileExtension(format))), generation);
}

void BroadcastRecordingCapture::report(const BroadcastRecordingAvailability& availability,
                                       std::int64_t generation) const
{
    if (handlers_.onAvailability)
        handlers_.onAvailability(availability, generation);
}

}  // namespace tovalune
