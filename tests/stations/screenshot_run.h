#pragma once

// The outer half of a screenshot test: starts Xvfb, runs this test program again on it
// with only `onDisplayFilter` and the artefact folder in `folderVariable`, then checks that
// every shot was written. The inner half, registered only in that run, draws and saves the
// shots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QStyleFactory>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_artifacts.h"
#include "support/wait_until.h"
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

// The inner half's windows: drawn in the Fusion style and saved into the folder the outer
// half passed in `folderVariable`.
class ShotFolder {
public:
    explicit ShotFolder(const char* folderVariable) : folder_(std::getenv(folderVariable)) {}

    static void useFusionStyle() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    QString path(const std::string& name) const { return QString::fromStdString(folder_ + "/" + name); }

    // Shows and raises `widget` and saves what it draws once it is visible.
    void save(QWidget& widget, const std::string& name) const
    {
        widget.show();
        widget.raise();
        ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return widget.isVisible(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget.grab().save(path(name)));
    }

private:
    std::string folder_;
};

// Registers the inner half `OnDisplay` (a `Fixture`) in the run the outer half started, which
// sets `folderVariable`; the normal run does not see it.
template <typename Fixture, typename OnDisplay>
bool registerOnDisplay(const char* folderVariable, const char* suite, const char* name, const char* file, int line)
{
    if (std::getenv(folderVariable) == nullptr)
        return false;
    ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line, []() -> Fixture* { return new OnDisplay; });
    return true;
}

}  // namespace tovalune::test
