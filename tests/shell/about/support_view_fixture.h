#pragma once

// What the About and welcome view tests share: one offscreen application, a manual main
// thread, a recording link opener and alerts, and where screenshots go.

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "fake_url_opener.h"
#include "support/qt_widgets_application.h"
#include "support/recording_window_alerts.h"
#include "support/xvfb_display.h"

namespace tovalune::test {

class SupportViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QtWidgetsApplication::start();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    static void TearDownTestSuite() { QtWidgetsApplication::stop(); }

    static void settle()
    {
        for (int round = 0; round < 10; ++round)
            QApplication::processEvents();
    }

    // Shows `widget`, lets it lay out and saves it as tests' artefact "shell/<name>".
    static void saveScreenshot(QWidget& widget, const std::string& name)
    {
        widget.show();
        settle();
        const std::filesystem::path folder = testArtifactsFolder() / "shell";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string())));
    }

    ManualMainThread mainThread;
    FakeUrlOpener opener;
    RecordingWindowAlerts windowAlerts;
    std::vector<std::string> copied;
};

} // namespace tovalune::test
