#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "platform/desktop/termination_signals.h"
#include "support/qt_gui_application.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

TEST(TerminationSignals, DeliversTermAndIntOnTheMainThreadThenRestoresTheHandlers)
{
    test::QtGuiApplication::start();
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);

    std::vector<int> received;
    {
        TerminationSignals termination([&](int signalNumber) { received.push_back(signalNumber); });
        EXPECT_THROW(TerminationSignals([](int) {}), std::logic_error);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGINT), 0);
        EXPECT_TRUE(received.empty()) << "never inside the signal handler";
        ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return received.size() == 2; }));
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));

    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace tovalune::platform
