#pragma once

// One QGuiApplication for suites that need Qt's event loop, D-Bus, images or the palette
// (tests run with QT_QPA_PLATFORM=offscreen). Start it in SetUpTestSuite and stop it in
// TearDownTestSuite, on gtest's main thread; a suite that finds one running leaves it be.

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace tovalune::test {

class QtGuiApplication {
public:
    static void start()
    {
        if (QCoreApplication::instance() == nullptr)
            application() = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void stop() { application().reset(); }

private:
    static std::unique_ptr<QGuiApplication>& application()
    {
        static std::unique_ptr<QGuiApplication> instance;
        return instance;
    }

    static inline int argc = 1;
    static inline char name[] = "tovalune-test";
    static inline char* argv[] = {name, nullptr};
};

} // namespace tovalune::test
