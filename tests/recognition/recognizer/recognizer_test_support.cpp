/*
 * Test doubles shared by the recognizer tests: a sleeper the pump blocks on until the test grants
 * steps, a decoder that records every batch, answers from a script and can hold one call, a log
 * capture that routes messages to memory at debug level, and a harness that builds a
 * SongRecognizer from these fakes. The sleeper and the decoder each share one mutex and condition
 * variable with the test thread, wake every millisecond to notice cancellation, and the test-side
 * waits give up after 10 s and return false.
 */
#include "recognition/recognizer/recognizer_test_support.h"

#include <algorithm>
#include <utility>

#include "concurrency/cancellable_worker.h"
#include "library/log/app_log.h"
#include "platform/settings/user_defaults.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

// Generous: only a failing test waits this long.
constexpr std::chrono::seconds kStepDeadline{10};
// How often a blocked fake looks at its cancellation token.
constexpr std::chrono::milliseconds kCancellationPoll{1};

}  // namespace

// Records the duration, marks itself sleeping and blocks until a grant, each grant letting exactly
// one sleep return true; the timed wait notices a cancelled token even without a notify, and
// cancellation returns false without consuming a grant.
bool SteppedPumpSleeper::sleep(std::chrono::nanoseconds duration, const CancellationToken& cancellation) {
  std::unique_lock lock(mutex_);
  durations_.push_back(duration);
  isSleeping_ = true;
  changed_.notify_all();
  while (grants_ == 0) {
    if (cancellation.isCancelled()) {
      isSleeping_ = false;
      changed_.notify_all();
      return false;
    }
    changed_.wait_for(lock, kCancellationPoll);
  }
  --grants_;
  isSleeping_ = false;
  changed_.notify_all();
  return true;
}

// Ready means blocked with no grant pending, so the next grant goes to this sleep and not to a
// later one.
bool SteppedPumpSleeper::waitUntilSleeping() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kStepDeadline, [this] { return isSleeping_ && grants_ == 0; });
}

// Lets one sleep return without waiting for the pump to come back.
bool SteppedPumpSleeper::release() {
  if (!waitUntilSleeping()) {
    return false;
  }
  const std::lock_guard lock(mutex_);
  ++grants_;
  changed_.notify_all();
  return true;
}

// Grants one sleep, then waits until the pump has finished its step and blocked in the next sleep,
// seen as a longer durations list, so the step's effects are complete on return; with 3 sleeps
// started it returns once a fourth is blocking.
bool SteppedPumpSleeper::tick() {
  if (!waitUntilSleeping()) {
    return false;
  }
  std::unique_lock lock(mutex_);
  const std::size_t started = durations_.size();
  ++grants_;
  changed_.notify_all();
  return changed_.wait_for(lock, kStepDeadline,
                           [&] { return durations_.size() > started && isSleeping_ && grants_ == 0; });
}

std::vector<std::chrono::nanoseconds> SteppedPumpSleeper::durations() const {
  const std::lock_guard lock(mutex_);
  return durations_;
}

std::size_t SteppedPumpSleeper::sleepsStarted() const {
  const std::lock_guard lock(mutex_);
  return durations_.size();
}

// Records every call with a copy of its bytes. If holdNext was armed, the call blocks until
// release or cancellation, and a cancelled hold returns a "cancelled" failure without running the
// answer. The answer is copied under the lock and run outside it; with no answer set the result is
// one second of silence.
platform::AudioDecodeResult ScriptedBatchDecoder::decode(std::span<const std::uint8_t> bytes,
                                                         std::string_view extension,
                                                         const CancellationToken* cancellation) {
  Answer answer;
  {
    std::unique_lock lock(mutex_);
    calls_.push_back(Call{.byteCount = bytes.size(),
                          .extension = std::string(extension),
                          .bytes = std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    if (holdNext_) {
      holdNext_ = false;
      isHolding_ = true;
      changed_.notify_all();
      while (!released_) {
        if (cancellation && cancellation->isCancelled()) {
          isHolding_ = false;
          return failure("cancelled");
        }
        changed_.wait_for(lock, kCancellationPoll);
      }
      // Consumes the release so a later hold blocks again.
      released_ = false;
      isHolding_ = false;
    }
    answer = answer_;
  }
  return answer ? answer(bytes, extension) : seconds(1.0);
}

void ScriptedBatchDecoder::setAnswer(Answer answer) {
  const std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

void ScriptedBatchDecoder::holdNext() {
  const std::lock_guard lock(mutex_);
  // Arms only the next call, and clearing released_ keeps an earlier release from letting it
  // through.
  holdNext_ = true;
  released_ = false;
}

bool ScriptedBatchDecoder::waitUntilHeld() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kStepDeadline, [this] { return isHolding_; });
}

void ScriptedBatchDecoder::release() {
  const std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

std::vector<ScriptedBatchDecoder::Call> ScriptedBatchDecoder::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t ScriptedBatchDecoder::callCount() const {
  const std::lock_guard lock(mutex_);
  return calls_.size();
}

// Silence of the given length at the buffer's default sample rate; the cast drops any fractional
// sample.
platform::AudioDecodeResult ScriptedBatchDecoder::seconds(double duration) {
  platform::PcmBuffer buffer;
  buffer.samples.assign(static_cast<std::size_t>(duration * buffer.sampleRate), 0.0f);
  return platform::DecodedAudio{.buffers = {std::move(buffer)}, .duration = duration};
}

platform::AudioDecodeResult ScriptedBatchDecoder::failure(std::string description) {
  return platform::AudioDecodeError{.description = std::move(description)};
}

// Debug level in in-memory defaults lets every message reach the memory sink.
CapturedLog::CapturedLog(MainThread& mainThread) : sink_(std::make_shared<platform::MemoryLogSink>()) {
  std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
  defaults->set(std::string(AppLog::kLogLevelKey), std::string("debug"));
  AppLog::configure(defaults, sink_);
}

// Unhooks AppLog so later code no longer logs into this capture.
CapturedLog::~CapturedLog() { AppLog::configure(nullptr, nullptr); }

// Keeps only recognition-category messages, in order.
std::vector<std::string> CapturedLog::recognitionMessages() const {
  std::vector<std::string> messages;
  for (const platform::RecordedLogEntry& entry : sink_->entries()) {
    if (entry.category == "recognition") {
      messages.push_back(entry.message);
    }
  }
  return messages;
}

std::size_t CapturedLog::count(const std::string& message) const {
  const std::vector<std::string> messages = recognitionMessages();
  return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), message));
}

RecognizerHarness::RecognizerHarness() { remakeRecognizer("Test FM"); }

RecognizerHarness::~RecognizerHarness() { dropRecognizer(); }

// The pump holds a reference while it runs a step, so waiting for a use count of one makes the
// reset below destroy the recogniser on the test thread.
void RecognizerHarness::dropRecognizer() {
  if (!recognizer_) {
    return;
  }
  recognizer_->stop();
  // Let the pump finish its step so the recogniser, and the pump's thread with it, end here.
  waitUntil([this] { return recognizer_.use_count() == 1; });
  recognizer_.reset();
}

// Drops any previous recogniser first so two never share these fakes; recognised tracks are
// appended as posted, an empty optional standing for an ended song.
void RecognizerHarness::remakeRecognizer(std::string stationName) {
  dropRecognizer();
  recognition::SongRecognizerServices services{
      .sessionFactory = factory,
      .decoder = decoder,
      .mainThread = &mainThread,
      .clock = &clock,
      .timing = {},
      .sleeper = sleeper,
  };
  recognizer_ = recognition::SongRecognizer::create(
      std::move(stationName),
      [this](const std::optional<RecognizedTrack>& track) { recognized_.push_back(track); }, std::move(services));
}

// Posted callbacks run only here, so the recognised list changes only when a test calls this.
const std::vector<std::optional<RecognizedTrack>>& RecognizerHarness::runMainThread() {
  mainThread.runPending();
  return recognized_;
}

std::vector<std::uint8_t> bytesOfSize(std::size_t count, std::uint8_t value) {
  return std::vector<std::uint8_t>(count, value);
}

}  // namespace tovalune::test
