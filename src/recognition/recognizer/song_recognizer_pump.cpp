// The batch pump: every few seconds, while a window is open, the newest captured audio
// becomes one batch, is decoded and fed to the window's recognition session.

#include <string>

#include "recognition/recognizer/batch_feeder.h"
#include "recognition/recognizer/song_recognizer.h"

namespace tovalune::recognition {
namespace {

using AppLog::Level;

// stop() cuts a decode short through the pump's cancellation; that is no decoding failure
// to warn about. A cancelled decode comes back empty, and the feeder's check that the
// batch is still wanted then drops it unfed.
class StopQuietDecoder final : public platform::AudioBatchDecoder {
 public:
  explicit StopQuietDecoder(platform::AudioBatchDecoder& decoder) : decoder_(decoder) {}

  platform::AudioDecodeResult decode(std::span<const std::uint8_t> bytes, std::string_view extension,
                                     const CancellationToken* cancellation) override {
    platform::AudioDecodeResult result = decoder_.decode(bytes, extension, cancellation);
    if (cancellation && cancellation->isCancelled()) {
      return platform::DecodedAudio{};
    }
    return result;
  }

 private:
  platform::AudioBatchDecoder& decoder_;
};

}  // namespace

void SongRecognizer::runBatchPump(const PumpContext& context, const CancellationToken& cancellation) {
  const std::optional<std::string> format = waitForFormat(context, cancellation);
  if (cancellation.isCancelled() || !format) {
    AppLog::Category::logForStation(Level::debug, context.stationName, [&] {
      return std::string("batch pump not started: cancelled=") + (cancellation.isCancelled() ? "true" : "false") +
             " format=" + format.value_or("-");
    });
    return;
  }
  AppLog::Category::logForStation(Level::debug, context.stationName, [&] { return "started batch pump for ." + *format; });

  while (!cancellation.isCancelled() && pumpState(context) == PumpState::running) {
    if (!context.sleeper->sleep(context.timing.batchInterval, cancellation)) {
      return;
    }
    // Held only while a batch is on its way, so a recogniser the player has let go is
    // destroyed as soon as the pump is idle again.
    const std::shared_ptr<SongRecognizer> self = context.owner.lock();
    if (!self || cancellation.isCancelled()) {
      return;
    }
    bool stopped = false;
    std::optional<TakenBatch> taken = self->takeBatchForOpenWindow(stopped);
    if (stopped) {
      return;
    }
    if (!taken) {
      continue;  // no window open: this tick takes nothing
    }
    if (self->feedBatch(taken->batch, *taken->session, cancellation)) {
      self->countFedBatch(taken->windowGeneration);
    }
  }
}

std::optional<std::string> SongRecognizer::waitForFormat(const PumpContext& context,
                                                         const CancellationToken& cancellation) {
  // Waits for a usable format rather than for the first report: an undecodable type can
  // come just before the decodable one (a playlist, an init segment sent as octet-stream).
  while (!cancellation.isCancelled()) {
    {
      const std::shared_ptr<SongRecognizer> self = context.owner.lock();
      if (!self) {
        return std::nullopt;
      }
      const std::lock_guard guard(self->lock_);
      if (self->shared_.capture.fileExtension() || self->shared_.isStopped) {
        return self->shared_.capture.fileExtension();
      }
    }
    context.sleeper->sleep(context.timing.formatPollInterval, cancellation);
  }
  return std::nullopt;
}

SongRecognizer::PumpState SongRecognizer::pumpState(const PumpContext& context) {
  const std::shared_ptr<SongRecognizer> self = context.owner.lock();
  if (!self) {
    return PumpState::gone;
  }
  const std::lock_guard guard(self->lock_);
  return self->shared_.isStopped ? PumpState::stopped : PumpState::running;
}

std::optional<SongRecognizer::TakenBatch> SongRecognizer::takeBatchForOpenWindow(bool& stopped) {
  const std::lock_guard guard(lock_);
  stopped = shared_.isStopped;
  if (stopped || !shared_.streamingSession) {
    return std::nullopt;
  }
  return TakenBatch{.batch = shared_.capture.takeBatch(),
                    .session = shared_.streamingSession,
                    .windowGeneration = shared_.windowGeneration};
}

bool SongRecognizer::feedBatch(const CaptureBatch& batch, platform::RecognitionSession& session,
                               const CancellationToken& cancellation) {
  StopQuietDecoder decoder(*services_.decoder);
  BatchFeeder feeder(stationName_, decoder);
  return feeder.feedBatch(
      batch.bytes, batch.fileExtension, session,
      [&] { return !cancellation.isCancelled() && !isStopped(); }, &cancellation);
}

void SongRecognizer::countFedBatch(std::uint64_t windowGeneration) {
  std::shared_ptr<platform::RecognitionSession> closed;
  {
    // Decided and done under one lock: only the window the batch was taken for loses
    // budget, and only that window is closed when it runs out.
    const std::lock_guard guard(lock_);
    if (shared_.windowGeneration != windowGeneration || !shared_.streamingSession ||
        !shared_.remainingBatchBudget) {
      return;
    }
    if (--*shared_.remainingBatchBudget > 0) {
      return;
    }
    closed = closeWindowLocked();
  }
  AppLog::Category::logForStation(Level::debug, stationName_,
                "no confirmed match within the window's budget, waiting for the next announced song");
  finishClosingWindow(closed);
}

}  // namespace tovalune::recognition
