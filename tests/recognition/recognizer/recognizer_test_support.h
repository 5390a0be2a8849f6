#pragma once

// Fakes and a fixture for driving a SongRecognizer and its batch pump step by step.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/media/audio_batch_decoder.h"
#include "recognition/recognizer/batch_pump_timing.h"
#include "recognition/recognizer/song_recognizer.h"
#include "support/fake_recognition_session.h"

namespace tovalune::test {

// The pump's sleeps, one at a time under the test's control: each sleep blocks until the
// test releases it (or the pump is cancelled).
class SteppedPumpSleeper final : public recognition::PumpSleeper {
 public:
  bool sleep(std::chrono::nanoseconds duration, const CancellationToken& cancellation) override;

  // Waits until the pump sleeps, lets that sleep end, and waits until the pump has done
  // its work and sleeps again. False when it does not get there in time (it ended).
  bool tick();
  // Waits until the pump sleeps and lets that sleep end, without waiting any further.
  bool release();
  // Waits until the pump is in a sleep.
  bool waitUntilSleeping();

  std::vector<std::chrono::nanoseconds> durations() const;
  std::size_t sleepsStarted() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::chrono::nanoseconds> durations_;
  std::size_t grants_ = 0;
  bool isSleeping_ = false;
};

// Decodes nothing: answers each batch from a script, records what it was given, and can
// hold a decode until the test lets it go.
class ScriptedBatchDecoder final : public platform::AudioBatchDecoder {
 public:
  using Answer = std::function<platform::AudioDecodeResult(std::span<const std::uint8_t>, std::string_view)>;

  struct Call {
    std::size_t byteCount = 0;
    std::string extension;
    std::vector<std::uint8_t> bytes;
  };

  platform::AudioDecodeResult decode(std::span<const std::uint8_t> bytes, std::string_view extension,
                                     const CancellationToken* cancellation) override;

  // Default answer: one second of silence in one buffer.
  void setAnswer(Answer answer);
  // The next decode waits in the decoder until release() (or cancellation).
  void holdNext();
  bool waitUntilHeld();
  void release();

  std::vector<Call> calls() const;
  std::size_t callCount() const;

  static platform::AudioDecodeResult seconds(double duration);
  static platform::AudioDecodeResult failure(std::string description);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Answer answer_;
  std::vector<Call> calls_;
  bool holdNext_ = false;
  bool isHolding_ = false;
  bool released_ = false;
};

// Routes AppLog to memory at debug level for the life of the object.
class CapturedLog {
 public:
  explicit CapturedLog(MainThread& mainThread);
  ~CapturedLog();

  // Messages of the "recognition" category, in order.
  std::vector<std::string> recognitionMessages() const;
  std::vector<platform::RecordedLogEntry> entries() const { return sink_->entries(); }
  std::size_t count(const std::string& message) const;

 private:
  std::shared_ptr<platform::MemoryLogSink> sink_;
};

// A recogniser with fakes around it; the test steps the pump.
class RecognizerHarness {
 public:
  RecognizerHarness();
  ~RecognizerHarness();

  recognition::SongRecognizer& recognizer() { return *recognizer_; }
  // Makes a new recogniser with the harness's fakes (one is made on construction).
  void remakeRecognizer(std::string stationName);
  // Stops the recogniser and destroys it.
  void dropRecognizer();

  // Runs what the recogniser posted to the main thread; returns the results delivered so far.
  const std::vector<std::optional<RecognizedTrack>>& runMainThread();

  ManualMainThread mainThread;
  CapturedLog log{mainThread};
  ManualClock clock;
  std::shared_ptr<FakeRecognitionSessionFactory> factory = std::make_shared<FakeRecognitionSessionFactory>();
  std::shared_ptr<ScriptedBatchDecoder> decoder = std::make_shared<ScriptedBatchDecoder>();
  std::shared_ptr<SteppedPumpSleeper> sleeper = std::make_shared<SteppedPumpSleeper>();

 private:
  std::shared_ptr<recognition::SongRecognizer> recognizer_;
  std::vector<std::optional<RecognizedTrack>> recognized_;
};

std::vector<std::uint8_t> bytesOfSize(std::size_t count, std::uint8_t value = 0x5A);

}  // namespace tovalune::test
