/*
 * Checks that a TerminationSignals object turns SIGTERM, SIGINT and SIGHUP into calls of its
 * callback from the Qt event loop, in the order they were raised. It also checks that a second
 * object cannot be made while one is alive, and that leaving its scope puts back the SIGTERM and
 * SIGHUP handlers found before.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "platform/desktop/termination_signals.h"
#include "support/qt_gui_application.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

TEST(TerminationSignals, DeliversTermIntAndHupOnTheMainThreadThenRestoresTheHandlers)
{
    test::QtGuiApplication::start();
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    struct sigaction hangUpBefore {};
    ::sigaction(SIGHUP, nullptr, &hangUpBefore);

    std::vector<int> received;
    {
        TerminationSignals termination([&](int signalNumber) { received.push_back(signalNumber); });
        // While one instance is alive, constructing another throws std::logic_error.
        EXPECT_THROW(TerminationSignals([](int) {}), std::logic_error);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGINT), 0);
        ASSERT_EQ(::raise(SIGHUP), 0);
        // raise() returns only after the handler has run, so an empty list here shows the callback
        // was deferred to the event loop.
        EXPECT_TRUE(received.empty()) << "never inside the signal handler";
        ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return received.size() == 3; }));
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));

    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, hangUpBefore.sa_handler);
}

} // namespace
} // namespace tovalune::platform
