#pragma once

// The captured audio of an HLS stream: the newest initialization segment (kept across
// batches, fragmented MP4 needs it in front of every batch) and the media segments of the
// current batch, one buffer per proxy connection. A plain value; the owner locks.

#include <cstddef>
#include <cstdint>
#include <map>

#include "recognition/recognizer/capture_limit.h"

namespace tovalune::recognition {

class SegmentedAudioCapture {
 public:
  // Adopts a newer initialization connection, dropping the older one's data; an older or
  // repeated connection number changes nothing.
  void resetInitialization(std::int64_t connectionID);
  // Appends to the initialization data, only for the adopted connection, cut at `limit`.
  void appendInitialization(CaptureByteView bytes, std::int64_t connectionID, std::size_t limit);
  // Appends to the connection's media buffer unless it is older than `minimumConnectionID`;
  // all media buffers together are cut at `limit`.
  void appendMedia(CaptureByteView bytes, std::int64_t connectionID, std::int64_t minimumConnectionID,
                   std::size_t limit);
  // The initialization data when asked for, then every media buffer in ascending connection
  // order. Empties the media buffers; the initialization data stays.
  CaptureBytes drain(bool includeInitialization);
  // Drops the media buffers only.
  void clearMedia();

  const CaptureBytes& initializationData() const { return initializationData_; }
  std::int64_t initializationConnectionID() const { return initializationConnectionID_; }
  const std::map<std::int64_t, CaptureBytes>& mediaBuffers() const { return mediaBuffers_; }
  std::size_t mediaByteCount() const { return mediaByteCount_; }

 private:
  CaptureBytes initializationData_;
  std::int64_t initializationConnectionID_ = 0;
  std::map<std::int64_t, CaptureBytes> mediaBuffers_;
  std::size_t mediaByteCount_ = 0;
};

}  // namespace tovalune::recognition
