#include "concurrency/qt_main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tovalune {
namespace {

// QTimer takes an int of milliseconds; later work is re-armed when this span ends.
constexpr std::chrono::milliseconds kLongestTimerSpan(std::numeric_limits<int>::max());

} // namespace

QtMainThread::QtMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        throw std::logic_error("QtMainThread needs a QCoreApplication");
    if (QThread::currentThread() != application->thread())
        throw std::logic_error("QtMainThread must be created on the application's thread");
    context_ = std::make_unique<QObject>();
    timer_ = new QTimer(context_.get());
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, context_.get(), [this] { runDueTimers(); });
}

QtMainThread::~QtMainThread() = default;

void QtMainThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

ScheduledTask QtMainThread::postDelayed(std::chrono::milliseconds delay, std::function<void()> work)
{
    return schedule(detail::TimerQueue::boundedDelay(delay), std::chrono::nanoseconds::zero(), std::move(work));
}

ScheduledTask QtMainThread::postRepeating(std::chrono::milliseconds interval, std::function<void()> work)
{
    const auto period = std::max(detail::TimerQueue::boundedDelay(interval), detail::TimerQueue::kMinimumInterval);
    return schedule(period, period, std::move(work));
}

bool QtMainThread::isCurrent() const
{
    return QThread::currentThread() == context_->thread();
}

const MonotonicClock& QtMainThread::clock() const
{
    return MonotonicClock::system();
}

ScheduledTask QtMainThread::schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds interval,
                                     std::function<void()> work)
{
    ScheduledTask task = timers_.schedule(clock().now() + delay, interval, std::move(work));
    // The timer belongs to the main thread; only it may start the timer.
    if (isCurrent())
        armTimer();
    else
        QMetaObject::invokeMethod(context_.get(), [this] { armTimer(); }, Qt::QueuedConnection);
    return task;
}

void QtMainThread::armTimer()
{
    const std::optional<std::chrono::nanoseconds> due = timers_.nextDue();
    if (!due) {
        timer_->stop();
        return;
    }
    const auto remaining = std::max(*due - clock().now(), std::chrono::nanoseconds::zero());
    // Rounded up: a timer that fires before the due time only re-arms itself.
    const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(remaining), kLongestTimerSpan);
    timer_->start(static_cast<int>(wait.count()));
}

void QtMainThread::runDueTimers()
{
    // One reading of the clock per round, so repeating work that takes longer
    // than its interval cannot keep this loop going.
    const std::chrono::nanoseconds now = clock().now();
    while (timers_.runNextDue(now)) {
    }
    armTimer();
}

} // namespace tovalune
