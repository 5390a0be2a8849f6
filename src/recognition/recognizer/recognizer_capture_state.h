#pragma once

// Everything the song recogniser captures from the proxied stream, as one plain value:
// which connections count, the format of the captured audio, and the continuous, HLS and
// Ogg capture buffers. SongRecognizer keeps one under its lock; the proxy's connection
// threads fill it, the batch pump cuts it into batches, arming opens and closes capture.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "playback/stream/stream_capture_resource_kind.h"
#include "recognition/recognizer/capture_limit.h"
#include "recognition/recognizer/ogg_audio_capture.h"
#include "recognition/recognizer/segmented_audio_capture.h"

namespace tovalune::recognition {

using stream::StreamCaptureResourceKind;

// What a reported resource is for capture; decided from its Content-Type alone, so it is
// worked out before the owner's lock is taken.
struct ResourceFormat {
  bool isOgg = false;
  // "mp3", "aac", "ts", "mp4", "ogg"; none when the bytes cannot be decoded.
  std::optional<std::string> extension;

  static ResourceFormat of(std::optional<std::string_view> contentType, StreamCaptureResourceKind kind);
};

// One batch of captured audio and the format to decode it with.
struct CaptureBatch {
  CaptureBytes bytes;
  // "mp3", "aac", "ts", "mp4", "ogg" or "opus"; none when no usable format is known.
  std::optional<std::string> fileExtension;
};

class RecognizerCaptureState {
 public:
  // Takes a run of proxied audio bytes. Returns the reason when an Ogg batch had to be
  // discarded because the stream was damaged.
  std::optional<std::string> ingest(CaptureByteView bytes, std::int64_t connectionID);

  // Records a resource's format and kind. Returns true when the format is unusable and no
  // earlier resource gave a usable one (the caller warns).
  bool applyContentType(const ResourceFormat& format, StreamCaptureResourceKind kind, std::int64_t connectionID);

  // Opens capture for a new recognition window: only audio from connections that start
  // after this point, and a fresh Ogg batch.
  void beginCapture();
  // Closes capture; the HLS initialization data, the Ogg stream state and the format stay.
  void endCapture();
  // Drops everything captured and the HLS and Ogg bookkeeping, for good.
  void stopCapture();

  // The audio captured since the previous cut; the next batch starts empty.
  CaptureBatch takeBatch();

  bool isCapturing() const { return isCapturing_; }
  bool isContentTypeKnown() const { return isContentTypeKnown_; }
  bool isSegmentedCapture() const { return isSegmentedCapture_; }
  const std::optional<std::string>& fileExtension() const { return fileExtension_; }
  const CaptureBytes& captureBuffer() const { return captureBuffer_; }
  const SegmentedAudioCapture& segmentedCapture() const { return segmentedCapture_; }
  const std::map<std::int64_t, StreamCaptureResourceKind>& captureResourceKinds() const {
    return captureResourceKinds_;
  }
  const std::optional<OggAudioCapture>& oggCapture() const { return oggCapture_; }
  std::int64_t activeConnectionID() const { return activeConnectionID_; }
  std::int64_t highestConnectionIDSeen() const { return highestConnectionIDSeen_; }
  std::int64_t minimumSegmentConnectionID() const { return minimumSegmentConnectionID_; }

 private:
  void ingestContinuous(CaptureByteView bytes, std::int64_t connectionID);
  // Media segments whose download began before now never enter the next batch.
  void cutSegmentConnections();
  void pruneMediaResourceKinds();
  void pruneInitializationResourceKinds(std::int64_t connectionID);

  CaptureBytes captureBuffer_;
  SegmentedAudioCapture segmentedCapture_;
  // Only HLS connections are entered; continuous ones never are.
  std::map<std::int64_t, StreamCaptureResourceKind> captureResourceKinds_;
  bool isCapturing_ = false;
  std::optional<std::string> fileExtension_;
  bool isContentTypeKnown_ = false;
  bool isSegmentedCapture_ = false;
  std::int64_t activeConnectionID_ = 0;
  std::int64_t highestConnectionIDSeen_ = 0;
  std::int64_t minimumSegmentConnectionID_ = 0;
  std::optional<OggAudioCapture> oggCapture_;
};

}  // namespace tovalune::recognition
