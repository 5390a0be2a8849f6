#pragma once

// One QApplication for suites that need widgets (menus, windows), run offscreen in tests.
// Start it in SetUpTestSuite and stop it in TearDownTestSuite, on gtest's main thread: Qt
// frees its font caches only when the application object goes before the process exits.

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <stdexcept>

namespace tovalune::test {

class QtWidgetsApplication {
public:
    static void start()
    {
        if (QCoreApplication::instance() == nullptr) {
            application() = std::make_unique<QApplication>(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
        } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            throw std::logic_error("a QApplication is needed, but another application object runs");
        }
    }

    static void stop() { application().reset(); }

private:
    static std::unique_ptr<QApplication>& application()
    {
        static std::unique_ptr<QApplication> instance;
        return instance;
    }

    static inline int argc = 1;
    static inline char name[] = "tovalune-test";
    static inline char* argv[] = {name, nullptr};
};

} // namespace tovalune::test
