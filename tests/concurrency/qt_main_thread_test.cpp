#include "concurrency/qt_main_thread.h"

#include "qt_application.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>

namespace tovalune {
namespace {

using namespace std::chrono_literals;

class QtMainThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtApplication::start(); }
    static void TearDownTestSuite() { test::QtApplication::stop(); }
};

TEST_F(QtMainThreadTest, WorkStillQueuedWhenItIsDestroyedIsDropped)
{
    auto mainThread = std::make_unique<QtMainThread>();
    bool postedRan = false;
    bool timerRan = false;
    mainThread->post([&] { postedRan = true; });
    ScheduledTask timer = mainThread->postDelayed(1ms, [&] { timerRan = true; });
    mainThread.reset();

    // A replacement shows when the event loop has moved past the dropped work.
    QtMainThread replacement;
    bool markerRan = false;
    ScheduledTask marker = replacement.postDelayed(10ms, [&] { markerRan = true; });
    ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return markerRan; }));
    EXPECT_FALSE(postedRan);
    EXPECT_FALSE(timerRan);
    timer.cancel(); // the handle outlives its main thread safely
}

} // namespace
} // namespace tovalune
