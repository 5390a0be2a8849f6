#pragma once

// The two MainThread implementations behind one driver shape, so one set of
// tests holds both to the same contract. runUntil() lets time pass until a
// condition holds: fake time in small steps, or real time with Qt events pumped.

#include "concurrency/manual_main_thread.h"
#include "concurrency/qt_main_thread.h"
#include "qt_application.h"
#include "support/wait_until.h"

#include <chrono>
#include <functional>

namespace tovalune::test {

struct ManualDriver {
    static void setUpSuite() {}
    static void tearDownSuite() {}

    bool runUntil(const std::function<bool()>& condition)
    {
        // Far more fake time than any test here waits for.
        constexpr std::chrono::milliseconds limit(60'000);
        constexpr std::chrono::milliseconds step(1);
        for (std::chrono::milliseconds elapsed(0); elapsed < limit; elapsed += step) {
            mainThread.runPending();
            if (condition())
                return true;
            mainThread.advance(step);
        }
        return condition();
    }

    ManualMainThread mainThread;
};

struct QtDriver {
    static void setUpSuite() { QtApplication::start(); }
    static void tearDownSuite() { QtApplication::stop(); }

    bool runUntil(const std::function<bool()>& condition) { return waitUntil(pumpQtEvents, condition); }

    QtMainThread mainThread;
};

} // namespace tovalune::test
