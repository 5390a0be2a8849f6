#include "concurrency/serial_queue.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tovalune {
namespace {

// Holds a queue's worker inside one piece of work until opened, so a test can
// line work up behind it.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

TEST(SerialQueue, RunsWorkFromManyThreadsOneAtATimeInTheOrderEachThreadGaveIt)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    SerialQueue queue("io.quorvane.Sorrelkin.test.order");
    std::vector<std::vector<int>> seen(kThreads); // touched only on the queue
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;

    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                queue.async([&, t, i] {
                    if (++running > 1)
                        overlapped = true;
                    seen[t].push_back(i);
                    --running;
                });
        });
    for (auto& producer : producers)
        producer.join();

    // sync queues behind everything above.
    const auto total = queue.sync([&] {
        std::size_t sum = 0;
        for (const auto& list : seen)
            sum += list.size();
        return sum;
    });
    EXPECT_EQ(total, std::size_t{kThreads * kPerThread});
    EXPECT_FALSE(overlapped);
    for (const auto& list : seen)
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(list[i], i);
}

TEST(SerialQueue, SyncFromItsOwnWorkRunsInlineInsteadOfDeadlocking)
{
    SerialQueue queue("io.quorvane.Sorrelkin.test.sync");
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(queue.label(), "io.quorvane.Sorrelkin.test.sync");

    std::vector<int> order;
    const bool wasCurrent = queue.sync([&] {
        order.push_back(1);
        const int inner = queue.sync([&] {
            order.push_back(2);
            return 3;
        });
        order.push_back(inner);
        return queue.isCurrent();
    });
    EXPECT_TRUE(wasCurrent);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("failed on the queue"); }), std::runtime_error);
    EXPECT_EQ(queue.sync([] { return 7; }), 7) << "the queue keeps working after a throwing sync";
}

TEST(SerialQueue, IsCurrentOnlyForItsOwnQueue)
{
    SerialQueue first("io.quorvane.Sorrelkin.test.first");
    SerialQueue second("io.quorvane.Sorrelkin.test.second");
    const auto seen = first.sync([&] { return std::pair(first.isCurrent(), second.isCurrent()); });
    EXPECT_EQ(seen, std::pair(true, false));
}

TEST(SerialQueue, DestroyedFromAnotherThreadRunsQueuedWorkFirst)
{
    auto queue = std::make_unique<SerialQueue>("io.quorvane.Sorrelkin.test.drain");
    Gate gate;
    std::atomic<int> ran = 0;
    queue->async([&] { gate.wait(); });
    for (int i = 0; i < 100; ++i)
        queue->async([&] { ++ran; });

    std::thread destroyer([&] { queue.reset(); });
    gate.open();
    destroyer.join();
    EXPECT_EQ(ran, 100);
}

TEST(SerialQueue, DestroyedFromItsOwnWorkStillRunsWhatWasQueued)
{
    auto queue = std::make_unique<SerialQueue>("io.quorvane.Sorrelkin.test.self");
    SerialQueue* raw = queue.get();
    Gate gate;
    std::atomic<bool> destroyed = false;
    std::atomic<int> ranAfter = 0;
    raw->async([&] { gate.wait(); });
    raw->async([&] {
        queue.reset();
        destroyed = true;
    });
    for (int i = 0; i < 10; ++i)
        raw->async([&] { ++ranAfter; });
    // From here on only the queue's own work touches it.
    gate.open();
    EXPECT_TRUE(test::waitUntil([&] { return destroyed && ranAfter == 10; }));
}

} // namespace
} // namespace tovalune
