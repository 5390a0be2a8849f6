/*
 * Keeps two byte stores keyed by connection number: initialization bytes for the one adopted
 * connection, and media bytes bucketed per connection under one shared cap. drain concatenates
 * them in a fixed order and empties only the media side, so the same initialization bytes can lead
 * every later batch.
 */
#include "recognition/recognizer/segmented_audio_capture.h"

#include <algorithm>

namespace tovalune::recognition {

void SegmentedAudioCapture::resetInitialization(std::int64_t connectionID) {
  // Using >= makes adoption one-way: with connection 5 adopted, a late reset(4) or a repeated
  // reset(5) returns here and cannot wipe the newer connection's data.
  if (initializationConnectionID_ >= connectionID) {
    return;
  }
  initializationData_.clear();
  initializationConnectionID_ = connectionID;
}

void SegmentedAudioCapture::appendInitialization(CaptureByteView bytes, std::int64_t connectionID,
                                                 std::size_t limit) {
  if (connectionID != initializationConnectionID_ || initializationData_.size() >= limit) {
    return;
  }
  // The guard above keeps limit minus size from underflowing; with limit 100, 90 held and 30
  // offered, 10 are kept and 20 dropped.
  const std::size_t taken = std::min(bytes.size(), limit - initializationData_.size());
  initializationData_.insert(initializationData_.end(), bytes.begin(), bytes.begin() + taken);
}

void SegmentedAudioCapture::appendMedia(CaptureByteView bytes, std::int64_t connectionID,
                                        std::int64_t minimumConnectionID, std::size_t limit) {
  if (connectionID < minimumConnectionID || mediaByteCount_ >= limit) {
    return;
  }
  const std::size_t taken = std::min(bytes.size(), limit - mediaByteCount_);
  // Indexing creates an empty buffer for a new connection; std::map's ascending key order is what
  // drain concatenates in.
  CaptureBytes& buffer = mediaBuffers_[connectionID];
  buffer.insert(buffer.end(), bytes.begin(), bytes.begin() + taken);
  mediaByteCount_ += taken;
}

CaptureBytes SegmentedAudioCapture::drain(bool includeInitialization) {
  CaptureBytes bytes;
  bytes.reserve((includeInitialization ? initializationData_.size() : 0) + mediaByteCount_);
  if (includeInitialization) {
    bytes.insert(bytes.end(), initializationData_.begin(), initializationData_.end());
  }
  for (const auto& [connectionID, buffer] : mediaBuffers_) {
    bytes.insert(bytes.end(), buffer.begin(), buffer.end());
  }
  clearMedia();
  return bytes;
}

void SegmentedAudioCapture::clearMedia() {
  mediaBuffers_.clear();
  mediaByteCount_ = 0;
}

}  // namespace tovalune::recognition
