/*
 * Routes each run of proxied bytes by connection. HLS connections registered by applyContentType
 * feed the segmented capture, an adopted Ogg stream feeds the Ogg capture, and everything else
 * goes to one continuous buffer that follows the newest connection. Connection IDs are treated as
 * an order: the highest ID seen marks where the next cut begins. A content type must therefore be
 * applied before its connection's bytes arrive, or those bytes are not routed as HLS.
 */
#include "recognition/recognizer/recognizer_capture_state.h"

#include <algorithm>
#include <iterator>

#include "playback/ogg/ogg_content_type.h"
#include "recognition/recognizer/capture_content_type.h"

namespace tovalune::recognition {

// Only a continuous resource can be Ogg; an HLS resource with an Ogg content type gets whatever
// extension captureFileExtension gives it.
ResourceFormat ResourceFormat::of(std::optional<std::string_view> contentType, StreamCaptureResourceKind kind) {
  if (kind == StreamCaptureResourceKind::continuous && isOggContentType(contentType)) {
    return {.isOgg = true, .extension = "ogg"};
  }
  return {.isOgg = false, .extension = captureFileExtension(contentType)};
}

std::optional<std::string> RecognizerCaptureState::ingest(CaptureByteView bytes, std::int64_t connectionID) {
  // Recorded for every run, including dropped ones, so the next cut excludes every connection seen
  // so far.
  highestConnectionIDSeen_ = std::max(highestConnectionIDSeen_, connectionID);
  if (const auto kind = captureResourceKinds_.find(connectionID); kind != captureResourceKinds_.end()) {
    switch (kind->second) {
      case StreamCaptureResourceKind::hlsInitialization:
        segmentedCapture_.appendInitialization(bytes, connectionID, kCaptureLimit);
        break;
      case StreamCaptureResourceKind::hlsMedia:
        // Media bytes are kept only while capturing, but initialization bytes are kept at all
        // times, so they are still there after endCapture.
        if (isCapturing_) {
          segmentedCapture_.appendMedia(bytes, connectionID, minimumSegmentConnectionID_, kCaptureLimit);
        }
        break;
      case StreamCaptureResourceKind::continuous:
        break;
    }
    return std::nullopt;
  }
  // In segmented mode, bytes from connections that are not in the map, including pruned ones, are
  // ignored.
  if (isSegmentedCapture_) {
    return std::nullopt;
  }
  if (oggCapture_) {
    return oggCapture_->ingest(bytes, connectionID, isCapturing_, kCaptureLimit);
  }
  ingestContinuous(bytes, connectionID);
  return std::nullopt;
}

void RecognizerCaptureState::ingestContinuous(CaptureByteView bytes, std::int64_t connectionID) {
  // Example: with connection 2 active, bytes from 1 are ignored, and the first bytes from 3 clear
  // what 2 left, so two streams never mix in one buffer.
  if (connectionID < activeConnectionID_) {
    return;
  }
  if (connectionID > activeConnectionID_) {
    activeConnectionID_ = connectionID;
    captureBuffer_.clear();
  }
  // Whole runs only: the buffer may end up one run above the limit.
  if (isCapturing_ && captureBuffer_.size() < kCaptureLimit) {
    captureBuffer_.insert(captureBuffer_.end(), bytes.begin(), bytes.end());
  }
}

bool RecognizerCaptureState::applyContentType(const ResourceFormat& format, StreamCaptureResourceKind kind,
                                              std::int64_t connectionID) {
  // A format without an extension keeps the earlier extension, so one unusable resource does not
  // erase a known format.
  if (format.extension) {
    fileExtension_ = format.extension;
  }
  isContentTypeKnown_ = true;
  if (format.isOgg) {
    if (!oggCapture_) {
      oggCapture_.emplace();
    }
    oggCapture_->adoptConnection(connectionID);
  } else if (kind == StreamCaptureResourceKind::continuous) {
    // A later decodable non-Ogg stream ends Ogg capture.
    if (format.extension) {
      oggCapture_.reset();
    }
  } else {
    isSegmentedCapture_ = true;
    // A newer initialization segment replaces the older ones, whose map entries are pruned so
    // their bytes stop being routed.
    if (kind == StreamCaptureResourceKind::hlsInitialization) {
      pruneInitializationResourceKinds(connectionID);
      segmentedCapture_.resetInitialization(connectionID);
    }
    captureResourceKinds_[connectionID] = kind;
  }
  // Example: an unusable format while no extension has been set returns true; once any resource
  // has set one, it returns false.
  return !format.extension && !fileExtension_;
}

void RecognizerCaptureState::beginCapture() {
  captureBuffer_.clear();
  segmentedCapture_.clearMedia();
  cutSegmentConnections();
  isCapturing_ = true;
  if (oggCapture_) {
    oggCapture_->restartBatch();
  }
}

void RecognizerCaptureState::endCapture() {
  isCapturing_ = false;
  captureBuffer_.clear();
  segmentedCapture_.clearMedia();
}

void RecognizerCaptureState::stopCapture() {
  isCapturing_ = false;
  captureBuffer_.clear();
  segmentedCapture_ = SegmentedAudioCapture{};
  captureResourceKinds_.clear();
  oggCapture_.reset();
}

CaptureBatch RecognizerCaptureState::takeBatch() {
  if (oggCapture_) {
    CaptureBatch batch{.bytes = oggCapture_->takeBatch(), .fileExtension = fileExtension_};
    if (const std::optional<OggStreamCodec> codec = oggCapture_->completeCodec()) {
      // Once the Ogg capture knows its codec, the codec overrides the extension; an Opus stream is
      // sent as "opus".
      batch.fileExtension = *codec == OggStreamCodec::opus ? "opus" : "ogg";
    }
    return batch;
  }
  CaptureBatch batch{.bytes = {}, .fileExtension = fileExtension_};
  if (isSegmentedCapture_) {
    // Fragmented MP4 segments need their initialization segment; MPEG-TS ones do not.
    batch.bytes = segmentedCapture_.drain(fileExtension_ == "mp4");
  } else {
    batch.bytes = std::move(captureBuffer_);
  }
  // Leaves the buffer empty after the move above as well as in segmented mode.
  captureBuffer_.clear();
  cutSegmentConnections();
  return batch;
}

void RecognizerCaptureState::cutSegmentConnections() {
  // Example: if the highest connection seen is 12, only segment connections 13 and later may enter
  // the next batch, and media entries below 13 leave the map.
  minimumSegmentConnectionID_ = highestConnectionIDSeen_ + 1;
  pruneMediaResourceKinds();
}

void RecognizerCaptureState::pruneMediaResourceKinds() {
  // Initialization entries survive the cut; they are removed only when a newer initialization
  // segment arrives.
  std::erase_if(captureResourceKinds_, [this](const auto& entry) {
    return entry.second != StreamCaptureResourceKind::hlsInitialization &&
           entry.first < minimumSegmentConnectionID_;
  });
}

void RecognizerCaptureState::pruneInitializationResourceKinds(std::int64_t connectionID) {
  std::erase_if(captureResourceKinds_, [connectionID](const auto& entry) {
    return entry.second == StreamCaptureResourceKind::hlsInitialization && entry.first < connectionID;
  });
}

}  // namespace tovalune::recognition
