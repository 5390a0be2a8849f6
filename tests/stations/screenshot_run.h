#pragma once

// The outer half of a screenshot test: starts Xvfb, runs this test program again on it
// with only `onDisplayFilter` and the artefact folder in `folderVariable`, then checks that
// every shot was written. The inner half draws and saves the shots.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_artifacts.h"
#include "support/xvfb_display.h"

namespace tovalune::test {

inline void takeScreenshotsOnDisplay(const std::string& onDisplayFilter, const std::string& folderVariable,
                                     const std::vector<std::string>& shots)
{
    if (XvfbDisplay::xvfbPath().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps installs it)";
    const XvfbDisplay display(1100, 800);
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
    const std::filesystem::path folder = testArtifactsFolder() / "stations";
    std::filesystem::create_directories(folder);
    for (const auto& shot : shots)
        std::filesystem::remove(folder / shot);
    ASSERT_TRUE(display.run(onDisplayFilter, {folderVariable + "=" + folder.string()}));
    for (const auto& shot : shots) {
        const QImage image(QString::fromStdString((folder / shot).string()));
        EXPECT_FALSE(image.isNull()) << shot;
        ::testing::Test::RecordProperty(shot, (folder / shot).string());
    }
}

}  // namespace tovalune::test
