/*
 * Opens and closes recognition windows, passes tapped bytes and content types into the capture
 * state, and routes session reports through a serial result queue. Every window change happens
 * under lock_ and raises windowGeneration, while the replaced session's handlers are detached only
 * after the lock is released. Session handlers hold the queue and a weak pointer, so a report that
 * reaches the queue after its window closed, or after stop, is dropped by isCurrentWindow.
 * isRecognitionAvailable_ is fixed at construction; when it is false, arm, ingest and
 * contentTypeDidChange return at once.
 */
#include "recognition/recognizer/song_recognizer.h"

#include <utility>

#include "recognition/recognizer/batch_feeder.h"
#include "recognition/recognizer/capture_content_type.h"

namespace tovalune::recognition {
namespace {

using AppLog::Level;

// Needs an available session factory, a decoder and a main thread; the result is stored once in
// the const isRecognitionAvailable_.
bool canRecognize(const SongRecognizerServices& services) {
  return services.sessionFactory && services.sessionFactory->isAvailable() && services.decoder && services.mainThread;
}

// An unavailable factory supplies its own reason; otherwise the text depends only on whether a
// factory is present.
std::string unavailableReason(const SongRecognizerServices& services) {
  if (services.sessionFactory && !services.sessionFactory->isAvailable()) {
    return services.sessionFactory->unavailableReason();
  }
  return services.sessionFactory ? "no audio decoder" : "no recognition service";
}

}  // namespace

std::shared_ptr<SongRecognizer> SongRecognizer::create(std::string stationName, RecognizedCallback onRecognized,
                                                       SongRecognizerServices services) {
  // make_shared needs a public constructor, and the CreationKey that only this class can build
  // keeps that constructor usable from here alone.
  return std::make_shared<SongRecognizer>(CreationKey{}, std::move(stationName), std::move(onRecognized),
                                          std::move(services));
}

// The initializers read services_ and stationName_, not the moved-from parameters; both members
// are declared before those that read them, so they are already set.
SongRecognizer::SongRecognizer(CreationKey, std::string stationName, RecognizedCallback onRecognized,
                               SongRecognizerServices services)
    : stationName_(std::move(stationName)),
      onRecognized_(std::move(onRecognized)),
      services_(std::move(services)),
      isRecognitionAvailable_(canRecognize(services_)),
      resultQueue_(std::make_shared<SerialQueue>(std::string(kResultQueueLabel))),
      results_(stationName_) {}

// The pump's worker cancels and joins it (or, destroyed on the pump's own thread, lets it end).
SongRecognizer::~SongRecognizer() = default;

void SongRecognizer::startBatchPump() {
  if (isPumpRequested_) {
    return;
  }
  // The flag is set before the availability check, so an unavailable recogniser logs its reason
  // once, not on every call.
  isPumpRequested_ = true;
  if (!isRecognitionAvailable_) {
    AppLog::Category::logRecognitionUnavailable(stationName_, [&] { return unavailableReason(services_); });
    return;
  }
  // The context holds the recogniser only weakly, so the worker thread does not keep it alive;
  // without an injected sleeper a TokenPumpSleeper is used.
  PumpContext context{.owner = weak_from_this(),
                      .stationName = stationName_,
                      .timing = services_.timing,
                      .sleeper = services_.sleeper ? services_.sleeper : std::make_shared<TokenPumpSleeper>()};
  loopTask_ = std::make_unique<CancellableWorker>(
      std::string(kBatchPumpLabel),
      [context = std::move(context)](const CancellationToken& cancellation) { runBatchPump(context, cancellation); });
}

void SongRecognizer::arm(std::optional<int> budget, std::optional<std::string> expectedTitle) {
  if (!isRecognitionAvailable_) {
    return;
  }
  std::shared_ptr<platform::RecognitionSession> oldSession;
  {
    const std::lock_guard guard(lock_);
    if (shared_.isStopped) {
      return;
    }
    // Pre-increment gives the new window a generation that no earlier window, open or closed, has
    // had, so its handlers reject stale reports.
    const std::uint64_t generation = ++shared_.windowGeneration;
    std::shared_ptr<platform::RecognitionSession> session =
        services_.sessionFactory->makeSession(sessionHandlers(generation));
    // The old session is kept so that its handlers can be detached after the lock is released.
    oldSession = std::exchange(shared_.streamingSession, std::move(session));
    shared_.remainingBatchBudget = budget;
    shared_.capture.beginCapture();
  }
  if (oldSession) {
    oldSession->detachHandlers();
  }
  // Reports of the old window still queued run before this and are dropped by generation.
  resultQueue_->async([weak = weak_from_this(), expectedTitle] {
    // A recogniser destroyed before this task runs leaves nothing to reset, so the task does
    // nothing.
    if (const std::shared_ptr<SongRecognizer> self = weak.lock()) {
      self->resetResults(expectedTitle);
    }
  });
  AppLog::Category::logForStation(Level::debug, stationName_, [&] {
    if (!budget) {
      return std::string("armed continuously");
    }
    return "armed for one song, budget " + std::to_string(*budget) + " batches, expecting " +
           expectedTitle.value_or("-");
  });
}

void SongRecognizer::disarm() {
  std::shared_ptr<platform::RecognitionSession> closed;
  {
    const std::lock_guard guard(lock_);
    closed = closeWindowLocked();
  }
  finishClosingWindow(closed);
}

std::shared_ptr<platform::RecognitionSession> SongRecognizer::closeWindowLocked() {
  // Budget and capture are ended even when no window is open; only the generation bump depends on
  // there being a session.
  std::shared_ptr<platform::RecognitionSession> closed = std::exchange(shared_.streamingSession, nullptr);
  shared_.remainingBatchBudget.reset();
  shared_.capture.endCapture();
  if (closed) {
    // With generation 3 open, disarm raises it to 4; a second disarm finds no session and leaves
    // it at 4.
    ++shared_.windowGeneration;
  }
  return closed;
}

void SongRecognizer::finishClosingWindow(const std::shared_ptr<platform::RecognitionSession>& closed) const {
  if (!closed) {
    return;
  }
  closed->detachHandlers();
  AppLog::Category::logForStation(Level::debug, stationName_, "disarmed");
}

void SongRecognizer::stop() {
  std::shared_ptr<platform::RecognitionSession> closed;
  {
    const std::lock_guard guard(lock_);
    // Set under the same lock that arm checks, so an arm that races with stop cannot open a new
    // window afterwards.
    shared_.isStopped = true;
    shared_.capture.stopCapture();
    shared_.remainingBatchBudget.reset();
    // stop does not raise windowGeneration; isCurrentWindow rejects late reports through isStopped
    // instead.
    closed = std::exchange(shared_.streamingSession, nullptr);
  }
  if (closed) {
    closed->detachHandlers();
  }
  // Cancelling wakes the pump and cuts a decode short; the thread is joined when the
  // recogniser goes, so stopping never waits for it here.
  if (loopTask_) {
    loopTask_->cancel();
  }
}

platform::RecognitionSessionHandlers SongRecognizer::sessionHandlers(std::uint64_t generation) {
  // The handlers run on the session's thread: they only queue the report, and keep the
  // queue alive rather than the recogniser, so the recogniser is never destroyed there.
  auto forward = [queue = resultQueue_, weak = weak_from_this(), generation](auto report) {
    queue->async([weak, generation, report = std::move(report)] {
      const std::shared_ptr<SongRecognizer> self = weak.lock();
      // Both conditions are checked on the result queue, so a window that closes between the
      // report and this task still has its report dropped.
      if (!self || !self->isCurrentWindow(generation)) {
        return;
      }
      self->handleReport(report);
    });
  };
  return platform::RecognitionSessionHandlers{
      .onMatch = [forward](const platform::RecognitionMatch& match) { forward(match); },
      .onNoMatch = [forward](const std::optional<platform::RecognitionError>& error) { forward(error); },
  };
}

bool SongRecognizer::isCurrentWindow(std::uint64_t generation) const {
  const std::lock_guard guard(lock_);
  return !shared_.isStopped && shared_.windowGeneration == generation;
}

void SongRecognizer::ingest(std::span<const std::uint8_t> bytes, std::int64_t connectionID) {
  if (!isRecognitionAvailable_) {
    return;
  }
  // The capture state is changed under the lock, but the discard message is logged after the lock
  // is released.
  std::optional<std::string> discarded;
  {
    const std::lock_guard guard(lock_);
    discarded = shared_.capture.ingest(bytes, connectionID);
  }
  if (discarded) {
    AppLog::Category::logForStation(Level::debug, stationName_, [&] { return "discarded Ogg batch: " + *discarded; });
  }
}

void SongRecognizer::contentTypeDidChange(const std::optional<std::string>& contentType,
                                          stream::StreamCaptureResourceKind kind, std::int64_t connectionID) {
  if (!isRecognitionAvailable_) {
    return;
  }
  // The format is computed before locking, which keeps the parsing out of the critical section.
  const ResourceFormat format = ResourceFormat::of(contentType, kind);
  bool isUnsupported = false;
  {
    const std::lock_guard guard(lock_);
    // The capture state decides whether the type is unsupported; the warning is logged only after
    // the lock is released.
    isUnsupported = shared_.capture.applyContentType(format, kind, connectionID);
  }
  if (isUnsupported) {
    AppLog::Category::logForStation(Level::warning, stationName_, [&] {
      return "unsupported content type " + contentType.value_or("-") + ", recognition disabled for this session";
    });
  }
}

std::optional<std::string> SongRecognizer::captureFileExtension(std::optional<std::string_view> contentType) {
  // A static member that forwards to the free function of the same name, reached through the
  // qualified name to avoid recursion.
  return recognition::captureFileExtension(contentType);
}

std::vector<std::string> SongRecognizer::hexPrefix(std::span<const std::uint8_t> bytes) {
  return recognition::hexPrefix(bytes);
}

std::uint64_t SongRecognizer::windowGeneration() const {
  const std::lock_guard guard(lock_);
  return shared_.windowGeneration;
}

std::optional<int> SongRecognizer::remainingBatchBudget() const {
  const std::lock_guard guard(lock_);
  return shared_.remainingBatchBudget;
}

bool SongRecognizer::isWindowOpen() const {
  const std::lock_guard guard(lock_);
  return shared_.streamingSession != nullptr;
}

bool SongRecognizer::isStopped() const {
  const std::lock_guard guard(lock_);
  return shared_.isStopped;
}

RecognizerCaptureState SongRecognizer::captureSnapshot() const {
  const std::lock_guard guard(lock_);
  // The state is returned by value while the lock is held, so callers get a consistent copy that
  // later ingests cannot change.
  return shared_.capture;
}

}  // namespace tovalune::recognition
