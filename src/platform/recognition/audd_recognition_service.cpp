/*
 * Runs every AudD request of a factory on one thread that all its sessions share. A session stamps
 * each buffer into its collector, and with the first buffer since it left the queue it puts a weak
 * pointer to itself on the shared queue. The request thread waits until a queued session has been
 * quiet for the batch gap, takes its clip, encodes and posts it, and turns the answer into one
 * report. A token refusal is stored once in the shared part and stops all later sending. Locks are
 * taken queue first, then session.
 */
#include "platform/recognition/audd_recognition_service.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "concurrency/thread_name.h"
#include "library/log/app_log.h"
#include "platform/recognition/audd_answer.h"
#include "platform/recognition/audd_match_mapping.h"
#include "platform/recognition/recognition_clip_collector.h"
#include "text/number_format.h"

namespace tovalune::platform {
namespace {

using AppLog::Level;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kRequestThreadName = "io.quorvane.Sorrelkin.AudD.requests";
// Stands in for the token wherever outside text repeats it.
constexpr std::string_view kTokenMask = "***";

void logRecognition(Level level, const std::string& text) {
    AppLog::Category::recognition().log(level, [&] { return text; });
}

// For requests that got no usable answer: the generic service domain and the fixed request-failed
// code, with the description as the text shown to the user.
RecognitionError requestFailed(std::string description) {
    return RecognitionError{.domain = std::string(kRecognitionServiceErrorDomain),
                            .code = kRecognitionRequestFailedCode,
                            .localizedDescription = std::move(description),
                            .recoverySuggestion = std::nullopt,
                            .debugDescription = std::nullopt};
}

}  // namespace

class AudDSession;

// The request thread and what all sessions of a factory share.
class AudDRecognitionSessionFactory::Requests {
public:
    Requests(AudDConfiguration configuration, AudDServiceOptions options)
        : configuration_(std::move(configuration)), options_(std::move(options)), client_(options_.http) {
        // Started last, in the body, so every member that run() reads is already constructed when
        // the thread begins.
        thread_ = std::thread([this] { run(); });
    }

    // Order matters: stopping_ is set under the lock so nextClip sees it on waking, and abort()
    // cuts a running post short so the join does not wait out the time-out; clips still being
    // collected are dropped.
    ~Requests() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        client_.abort();
        changed_.notify_all();
        thread_.join();
    }

    const AudDServiceOptions& options() const { return options_; }
    const CredentialsPlace& tokenPlace() const { return configuration_.tokenPlace; }

    // Called once a session has audio waiting and was not queued yet.
    void enqueue(std::weak_ptr<AudDSession> session) {
        {
            const std::lock_guard lock(mutex_);
            // Weak, so the queue keeps no discarded session alive; nextClip drops entries that no
            // longer lock.
            waiting_.push_back(std::move(session));
        }
        changed_.notify_all();
    }

    std::optional<std::string> refusal() const {
        const std::lock_guard lock(mutex_);
        return refusal_;
    }

private:
    void run();
    // Waits for a session whose batch is complete and takes its clip; none when stopping.
    std::optional<std::pair<std::shared_ptr<AudDSession>, RecognitionClip>> nextClip();
    void recognize(AudDSession& session, const RecognitionClip& clip);
    // Reports the answer to one request.
    void deliver(AudDSession& session, const RecognitionClip& clip, const AudDAnswer& answer);
    void refuseToken(const std::string& message);
    std::string withoutToken(std::string text) const;

    const AudDConfiguration configuration_;
    const AudDServiceOptions options_;
    AudDHttpClient client_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Each session appears at most once: it enqueues itself only while isQueued_ is false, and
    // nextClip clears that flag under this lock just before erasing the entry.
    std::deque<std::weak_ptr<AudDSession>> waiting_;
    // Set by the first token refusal and never cleared, so the factory stays unavailable for the
    // rest of its life.
    std::optional<std::string> refusal_;
    bool stopping_ = false;
    std::thread thread_;
};

// Holds only a weak pointer to the shared part, so a session that outlives its factory drops
// further audio.
class AudDSession final : public RecognitionSession, public std::enable_shared_from_this<AudDSession> {
public:
    AudDSession(RecognitionSessionHandlers handlers, std::weak_ptr<AudDRecognitionSessionFactory::Requests> requests,
                const MonotonicClock& clock)
        : RecognitionSession(std::move(handlers)), requests_(std::move(requests)), clock_(clock) {}

    void matchStreamingBuffer(const PcmBuffer& buffer) override {
        const std::shared_ptr<AudDRecognitionSessionFactory::Requests> requests = requests_.lock();
        if (!requests) {
            return;
        }
        // Refused once, said once (by the refusing answer, which the recogniser logs): later
        // audio, of any session, is dropped without a word.
        if (requests->refusal()) {
            return;
        }
        bool wasQueued = false;
        {
            const std::lock_guard lock(mutex_);
            // Each buffer gets a session-clock reading, used later for the predicted position, and
            // a steady-clock one, used for the quiet gap.
            collector_.append(buffer, clock_.nowSeconds(), Clock::now());
            // True only for the first buffer since the session last left the queue; only that
            // buffer enqueues it.
            wasQueued = std::exchange(isQueued_, true);
        }
        // Outside the session's lock: the request thread takes the two locks the other way.
        if (!wasQueued) {
            requests->enqueue(weak_from_this());
        }
    }

    // The clip once the batch is complete; with `due` set to when it will be otherwise.
    std::optional<RecognitionClip> takeClipIfComplete(Clock::time_point now, std::chrono::milliseconds gap,
                                                      Clock::time_point& due) {
        const std::lock_guard lock(mutex_);
        // With nothing collected, due stays untouched, and nextClip takes that as the sign to
        // erase the entry.
        if (collector_.isEmpty()) {
            isQueued_ = false;
            return std::nullopt;
        }
        // Example: a last buffer at t with a 500 ms gap gives due t + 500 ms; the clip is taken
        // only once now has reached it, and until then the session stays queued.
        due = collector_.quietAt(gap);
        if (due > now) {
            return std::nullopt;
        }
        // Cleared before taking, so the first buffer after this clip queues the session again.
        isQueued_ = false;
        return collector_.take();
    }

    double secondsSince(double reading) const { return clock_.nowSeconds() - reading; }

    using RecognitionSession::reportMatch;
    using RecognitionSession::reportNoMatch;

private:
    const std::weak_ptr<AudDRecognitionSessionFactory::Requests> requests_;
    const MonotonicClock& clock_;
    std::mutex mutex_;
    RecognitionClipCollector collector_;
    bool isQueued_ = false;
};

void AudDRecognitionSessionFactory::Requests::run() {
    detail::nameCurrentThread(kRequestThreadName);
    // Each clip is posted and reported before the next is looked for, so requests go out one at a
    // time.
    while (std::optional<std::pair<std::shared_ptr<AudDSession>, RecognitionClip>> next = nextClip()) {
        recognize(*next->first, next->second);
    }
}

std::optional<std::pair<std::shared_ptr<AudDSession>, RecognitionClip>>
AudDRecognitionSessionFactory::Requests::nextClip() {
    std::unique_lock lock(mutex_);
    // Each wake-up rescans the whole queue in order, so the first session whose batch is complete
    // goes first.
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> earliest;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            std::shared_ptr<AudDSession> session = it->lock();
            // The epoch is a sentinel: takeClipIfComplete leaves it alone when the collector is
            // empty.
            Clock::time_point due{};
            std::optional<RecognitionClip> clip =
                session ? session->takeClipIfComplete(now, options_.batchQuietGap, due) : std::nullopt;
            if (clip) {
                waiting_.erase(it);
                return std::pair{std::move(session), std::move(*clip)};
            }
            // Gone, or nothing left to send (`due` untouched).
            if (!session || due == Clock::time_point{}) {
                it = waiting_.erase(it);
                continue;
            }
            earliest = earliest ? std::min(*earliest, due) : due;
            ++it;
        }
        if (earliest) {
            // Example: sessions due in 200 ms and 450 ms give a wait of 200 ms; an enqueue or a
            // spurious wake-up only brings the rescan forward.
            changed_.wait_until(lock, *earliest);
        } else {
            // Nothing is timed, so the thread sleeps until an enqueue or the destructor notifies.
            changed_.wait(lock);
        }
    }
    return std::nullopt;
}

void AudDRecognitionSessionFactory::Requests::recognize(AudDSession& session, const RecognitionClip& clip) {
    // Clips taken before a refusal are dropped here without a report.
    if (refusal()) {
        return;
    }
    // A closed window would drop the report: the request would cost a credit for nothing.
    if (session.handlersDetached()) {
        return;
    }
    // Encoded on the request thread; a failure is reported as a request failure, and nothing is
    // posted.
    ClipEncodeResult encoded = encodeClip(clip.audio, options_.encoding);
    if (const auto* error = std::get_if<ClipEncodeError>(&encoded)) {
        logRecognition(Level::warning, "AudD request not sent: " + error->description);
        session.reportNoMatch(requestFailed(error->description));
        return;
    }
    const EncodedClip& upload = std::get<EncodedClip>(encoded);
    const Clock::time_point started = Clock::now();
    const AudDHttpResult result = client_.post(configuration_, upload);
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);

    // Transport failures, time-outs and aborts become unreadable answers, which are reported like
    // unparseable bodies.
    const AudDAnswer answer = [&]() -> AudDAnswer {
        if (const auto* failure = std::get_if<AudDHttpFailure>(&result)) {
            return AudDUnreadableAnswer{withoutToken(failure->description)};
        }
        const auto& http = std::get<AudDHttpAnswer>(result);
        return parseAudDAnswer(http.body, http.httpStatus);
    }();
    const std::string outcome = std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, AudDSong>) {
                return "match";
            } else if constexpr (std::is_same_v<T, AudDNoMatch>) {
                return "no match";
            } else if constexpr (std::is_same_v<T, AudDServiceError>) {
                return "error " + std::to_string(value.code);
            } else {
                return "failed";
            }
        },
        answer);
    const std::string sent = "AudD request: " + std::to_string(upload.bytes.size()) + " bytes of " +
                             std::string(clipEncodingName(options_.encoding)) + " (" +
                             text::formatFixed(clip.audio.durationSeconds(), 2) + " s of audio), ";
    if (const auto* failure = std::get_if<AudDHttpFailure>(&result)) {
        logRecognition(Level::info, sent + "not answered after " + std::to_string(latency.count()) +
                                        " ms: " + withoutToken(failure->description));
    } else {
        logRecognition(Level::info, sent + "answered in " + std::to_string(latency.count()) + " ms: " + outcome);
    }
    deliver(session, clip, answer);
}

void AudDRecognitionSessionFactory::Requests::deliver(AudDSession& session, const RecognitionClip& clip,
                                                      const AudDAnswer& answer) {
    if (const auto* song = std::get_if<AudDSong>(&answer)) {
        // The clip's length and the age of its end let the match predict where the stream is now.
        session.reportMatch(recognitionMatchFor(*song, kAudDMatchConfidence, clip.audio.durationSeconds(),
                                                session.secondsSince(clip.endedAt)));
    } else if (std::holds_alternative<AudDNoMatch>(answer)) {
        session.reportNoMatch(std::nullopt);
    } else if (const auto* error = std::get_if<AudDServiceError>(&answer)) {
        const std::string message = withoutToken(error->message);
        // The recogniser logs the report as an error; a refusal says there what it means, so
        // that one line tells it all.
        std::optional<std::string> refusal;
        // Recording the refusal stops all later sending and makes the factory unavailable; only
        // this report carries the longer refusal text.
        if (isAudDTokenUnusable(error->code)) {
            refuseToken(message);
            refusal = "AudD refused the API token, song recognition is off until Tovalune restarts: " + message;
        }
        session.reportNoMatch(RecognitionError{.domain = std::string(kAudDErrorDomain),
                                               .code = error->code,
                                               .localizedDescription = message,
                                               .recoverySuggestion = std::nullopt,
                                               .debugDescription = std::move(refusal)});
    } else {
        session.reportNoMatch(requestFailed(std::get<AudDUnreadableAnswer>(answer).description));
    }
}

void AudDRecognitionSessionFactory::Requests::refuseToken(const std::string& message) {
    const std::lock_guard lock(mutex_);
    if (!refusal_) {
        refusal_ = "AudD refused the API token: " + message;
    }
}

std::string AudDRecognitionSessionFactory::Requests::withoutToken(std::string text) const {
    const std::string& token = configuration_.token.reveal();
    // An empty token would match at every position, and the replacing loop would never end.
    if (token.empty()) {
        return text;
    }
    // The search resumes after the inserted mask. Example: the token abc in xabcabc gives x***abc,
    // then x******.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + kTokenMask.size())) {
        text.replace(at, token.size(), kTokenMask);
    }
    return text;
}

// Requests is shared so that sessions can hold weak pointers to it; its thread starts here.
AudDRecognitionSessionFactory::AudDRecognitionSessionFactory(AudDConfiguration configuration,
                                                             AudDServiceOptions options)
    : requests_(std::make_shared<Requests>(std::move(configuration), std::move(options))) {}

// Dropping requests_ runs the Requests destructor, which stops and joins the thread, once no
// session call still holds a locked reference.
AudDRecognitionSessionFactory::~AudDRecognitionSessionFactory() = default;

bool AudDRecognitionSessionFactory::isAvailable() const { return !requests_->refusal().has_value(); }

std::string AudDRecognitionSessionFactory::unavailableReason() const { return requests_->refusal().value_or(""); }

std::optional<CredentialsPlace> AudDRecognitionSessionFactory::refusedCredentialsPlace() const {
    if (!requests_->refusal()) {
        return std::nullopt;
    }
    return requests_->tokenPlace();
}

std::shared_ptr<RecognitionSession> AudDRecognitionSessionFactory::makeSession(RecognitionSessionHandlers handlers) {
    // The clock from the options is dereferenced here, so it must not be null; the session keeps
    // only a weak reference to the shared part.
    return std::make_shared<AudDSession>(std::move(handlers), requests_, *requests_->options().clock);
}

}  // namespace tovalune::platform
