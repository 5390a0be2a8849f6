#pragma once

// Identifies the song on the air from the audio the stream proxy taps. One recogniser per
// playback: the player creates it, starts its batch pump, arms it, feeds it every tapped
// byte and content type, and stops it at teardown.
//
//   auto recognizer = SongRecognizer::create(stationName, onRecognized, services);
//   recognizer->startBatchPump();                       // main thread
//   recognizer->arm(std::nullopt, std::nullopt);        // listen continuously
//   proxy: onContentType -> recognizer->contentTypeDidChange(type, kind, connection)
//          onAudio       -> recognizer->ingest(bytes, connection)
//   resolver: arm(12, announcedTitle) / disarm()        // main thread
//   teardown: recognizer->stop();                       // main thread, final
//
// Recognition happens in windows: arm() opens one (a fresh recognition session, optionally
// with a budget of batches, and a fresh capture), disarm() closes it. While a window is
// open the pump cuts the captured audio into one batch every 6 s, decodes it and feeds it
// to the window's session; the session's reports pass the match and miss filters on the
// result queue, and a confirmed song reaches onRecognized on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/cancellable_worker.h"
#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "concurrency/serial_queue.h"
#include "library/log/app_log.h"
#include "library/recognized_track.h"
#include "platform/media/audio_batch_decoder.h"
#include "platform/recognition/recognition_session.h"
#include "playback/stream/stream_capture_resource_kind.h"
#include "recognition/recognizer/batch_pump_timing.h"
#include "recognition/recognizer/recognition_result_state.h"
#include "recognition/recognizer/recognizer_capture_state.h"

namespace tovalune::recognition {

// What a recogniser works with; the player passes the run's shared instances.
struct SongRecognizerServices {
  std::shared_ptr<platform::RecognitionSessionFactory> sessionFactory;
  std::shared_ptr<platform::AudioBatchDecoder> decoder;
  // Where onRecognized runs. Must outlive the recogniser.
  MainThread* mainThread = nullptr;
  // Times the match filter compares (seconds of uptime). Must outlive the recogniser.
  const MonotonicClock* clock = &MonotonicClock::system();
  BatchPumpTiming timing;
  // Null: real sleeps.
  std::shared_ptr<PumpSleeper> sleeper;
};

class SongRecognizer final : public std::enable_shared_from_this<SongRecognizer> {
 public:
  // A confirmed song, or none when the identified song is no longer heard.
  using RecognizedCallback = std::function<void(const std::optional<RecognizedTrack>&)>;

  // Label of the serial queue where reports are filtered.
  static constexpr std::string_view kResultQueueLabel = "io.quorvane.Sorrelkin.SongRecognizer.results";
  static constexpr std::string_view kBatchPumpLabel = "io.quorvane.Sorrelkin.SongRecognizer.pump";

  // An idle recogniser: it captures and recognises nothing until its pump is started and
  // it is armed. Never fails.
  static std::shared_ptr<SongRecognizer> create(std::string stationName, RecognizedCallback onRecognized,
                                                SongRecognizerServices services);
  ~SongRecognizer();

  // Only create() can make the key: the recogniser lives in a shared_ptr, which its pump
  // and result queue hold weakly.
  class CreationKey {
    friend class SongRecognizer;
    CreationKey() = default;
  };
  SongRecognizer(CreationKey, std::string stationName, RecognizedCallback onRecognized,
                 SongRecognizerServices services);

  SongRecognizer(const SongRecognizer&) = delete;
  SongRecognizer& operator=(const SongRecognizer&) = delete;

  // ---- Called on the main thread ----

  // Starts the batch pump once; later calls do nothing. Without a recognition service it
  // logs one warning instead and the recogniser stays idle for good.
  void startBatchPump();
  // Opens a new recognition window, replacing an open one: `budget` batches that reach
  // the session (none: no limit), `expectedTitle` the station's announced title if any.
  void arm(std::optional<int> budget, std::optional<std::string> expectedTitle);
  // Closes the open window; nothing when none is open.
  void disarm();
  // Ends everything for good: capture dropped, window closed, pump cancelled.
  void stop();

  // ---- Called on the proxy's connection threads ----

  // A run of tapped audio bytes of a proxied connection.
  void ingest(std::span<const std::uint8_t> bytes, std::int64_t connectionID);
  // A proxied resource's Content-Type as received (none when absent) and capture kind.
  void contentTypeDidChange(const std::optional<std::string>& contentType, stream::StreamCaptureResourceKind kind,
                            std::int64_t connectionID);

  // ---- Helpers ----

  // "mp3", "aac", "ts" or "mp4" for a content type; see capture_content_type.h.
  static std::optional<std::string> captureFileExtension(std::optional<std::string_view> contentType);
  // Each byte as two lower-case hexadecimal digits.
  static std::vector<std::string> hexPrefix(std::span<const std::uint8_t> bytes);

  // ---- State, for tests and diagnostics ----
  const std::string& stationName() const { return stationName_; }
  std::uint64_t windowGeneration() const;
  std::optional<int> remainingBatchBudget() const;
  bool isWindowOpen() const;
  bool isStopped() const;
  // A copy of the capture state.
  RecognizerCaptureState captureSnapshot() const;

 private:
  // Fields guarded by `lock_`.
  struct Shared {
    RecognizerCaptureState capture;
    bool isStopped = false;
    std::shared_ptr<platform::RecognitionSession> streamingSession;
    std::optional<int> remainingBatchBudget;
    // Raised when a window opens and when one is closed; reports of older windows are dropped.
    std::uint64_t windowGeneration = 0;
  };
  // A batch on its way to the session it was taken for.
  struct TakenBatch {
    CaptureBatch batch;
    std::shared_ptr<platform::RecognitionSession> session;
    std::uint64_t windowGeneration = 0;
  };
  // What the pump thread keeps of its own; the recogniser itself only through `owner`.
  struct PumpContext {
    std::weak_ptr<SongRecognizer> owner;
    std::string stationName;
    BatchPumpTiming timing;
    std::shared_ptr<PumpSleeper> sleeper;
  };
  enum class PumpState { running, stopped, gone };

  // Window bookkeeping, `lock_` held: closes the open window and returns its session.
  std::shared_ptr<platform::RecognitionSession> closeWindowLocked();
  // After the lock is released: silences the closed session and logs.
  void finishClosingWindow(const std::shared_ptr<platform::RecognitionSession>& closed) const;
  platform::RecognitionSessionHandlers sessionHandlers(std::uint64_t generation);

  // Pump (song_recognizer_pump.cpp).
  static void runBatchPump(const PumpContext& context, const CancellationToken& cancellation);
  static std::optional<std::string> waitForFormat(const PumpContext& context, const CancellationToken& cancellation);
  static PumpState pumpState(const PumpContext& context);
  std::optional<TakenBatch> takeBatchForOpenWindow(bool& stopped);
  // Decodes the batch and feeds it to the session; true when its audio reached the session.
  bool feedBatch(const CaptureBatch& batch, platform::RecognitionSession& session,
                 const CancellationToken& cancellation);
  void countFedBatch(std::uint64_t windowGeneration);

  // Results (song_recognizer_results.cpp), on the result queue only.
  void resetResults(std::optional<std::string> expectedTitle);
  void handleReport(const platform::RecognitionMatch& match);
  void handleReport(const std::optional<platform::RecognitionError>& error);
  bool isCurrentWindow(std::uint64_t generation) const;
  // Hands a result to onRecognized on the main thread, without waiting.
  void deliver(std::optional<RecognizedTrack> track) const;

  const std::string stationName_;
  const RecognizedCallback onRecognized_;
  const SongRecognizerServices services_;
  const bool isRecognitionAvailable_;

  mutable std::mutex lock_;
  Shared shared_;

  // Shared with the session handlers, which queue reports without touching the recogniser.
  const std::shared_ptr<SerialQueue> resultQueue_;
  // Touched only on resultQueue_.
  RecognitionResultState results_;

  // Main thread only.
  std::unique_ptr<CancellableWorker> loopTask_;
  bool isPumpRequested_ = false;
};

}  // namespace tovalune::recognition
