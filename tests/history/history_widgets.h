#pragma once

// Widget tests of the history views: one QApplication for the suite, a pinned locale.

#include <QLocale>

#include <gtest/gtest.h>

#include "support/qt_widgets_application.h"

namespace tovalune::test {

class HistoryWidgetsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QtWidgetsApplication::start();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  static void TearDownTestSuite() { QtWidgetsApplication::stop(); }
};

}  // namespace tovalune::test
