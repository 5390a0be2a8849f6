#pragma once

// One QCoreApplication for the suites that need Qt's event loop; it is made in
// SetUpTestSuite and destroyed in TearDownTestSuite, on gtest's main thread.

#include <QCoreApplication>

#include <memory>

namespace tovalune::test {

class QtApplication {
public:
    static void start() { application() = std::make_unique<QCoreApplication>(argc, argv); }
    static void stop() { application().reset(); }

private:
    static std::unique_ptr<QCoreApplication>& application()
    {
        static std::unique_ptr<QCoreApplication> instance;
        return instance;
    }

    static inline int argc = 1;
    static inline char name[] = "test_concurrency";
    static inline char* argv[] = {name, nullptr};
};

} // namespace tovalune::test
