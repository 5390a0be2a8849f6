/*
 * Keeps at most one QApplication for the whole test program, made on demand and destroyed in a
 * gtest global environment's tear-down. ownApplication's function-local static holds it,
 * ensureQtApplication fills it only when no Qt application exists yet, and TearDown resets it
 * after all tests have run.
 */
#include "qt_test_application.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace tovalune::test {
namespace {

std::unique_ptr<QApplication>& ownApplication() {
    static std::unique_ptr<QApplication> application;
    return application;
}

class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void TearDown() override { ownApplication().reset(); }
};

// gtest takes ownership of the environment.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(std::make_unique<QtApplicationEnvironment>().release());

// QApplication keeps references to argc and argv, so they live at namespace scope for the whole
// run.
int argumentCount = 1;
char programName[] = "test_recognition";
char* arguments[] = {programName, nullptr};

} // namespace

bool ensureQtApplication() {
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        ownApplication() = std::make_unique<QApplication>(argumentCount, arguments);
    }
    // Gives false when an earlier object is a QCoreApplication but not a QApplication, since
    // qobject_cast then yields null.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace tovalune::test
