#pragma once

// Tests under a real X server (Xvfb) with a real tray host (trayer). The test starts both on a
// free display, then runs this test program again on that display with only the part that
// draws, registered (registerOnDisplay) only when the run's variable is set.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/system_tray_status_item.h"
#include "support/spawned_process.h"
#include "support/test_artifacts.h"

namespace tovalune::test {

inline constexpr std::chrono::seconds kDisplayDeadline{30};
inline constexpr std::chrono::seconds kDrawingRunDeadline{120};

inline std::string findProgram(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name)).toStdString();
}

class TrayDisplay {
public:
    struct Geometry {
        int width = 640;
        int height = 480;
        int trayHeight = 32;
        // A panel in dark grey; otherwise in the tray host's own light colour.
        bool darkPanel = false;
    };

    // What is missing to run these tests ("" when nothing): tell gtest to skip then.
    static std::string missingPrograms()
    {
        if (findProgram("Xvfb").empty())
            return "Xvfb is not installed (scripts/setup-deps installs it)";
        if (findProgram("trayer").empty() || findProgram("xdotool").empty())
            return "trayer or xdotool is not installed (scripts/setup-deps installs them)";
        return {};
    }

    TrayDisplay() : TrayDisplay(Geometry{}) {}
    explicit TrayDisplay(Geometry geometry) : geometry_(geometry)
    {
        int displayPipe[2];
        if (::pipe(displayPipe) != 0)
            return;
        server_.emplace(findProgram("Xvfb"),
                        std::vector<std::string>{"-displayfd", "3", "-screen", "0",
                                                 std::to_string(geometry.width) + "x" +
                                                     std::to_string(geometry.height) + "x24",
                                                 "-nolisten", "tcp"},
                        std::vector<std::string>{}, displayPipe[1]);
        ::close(displayPipe[1]);
        const std::optional<std::string> number = readDisplayNumber(displayPipe[0]);
        ::close(displayPipe[0]);
        if (!number)
            return;
        display_ = "DISPLAY=:" + *number;
        tray_.emplace(findProgram("trayer"),
                      std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request",
                                               "--height", std::to_string(geometry.trayHeight), "--transparent",
                                               geometry.darkPanel ? "true" : "false", "--alpha", "0", "--tint",
                                               "0x303030", "--SetDockType", "true"},
                      std::vector<std::string>{display_});
    }

    bool isRunning() const { return !display_.empty(); }
    const Geometry& geometry() const { return geometry_; }

    // Runs the tests matching `filter` of this program on the display, with `environment`
    // ("NAME=value") added; succeeds when they ran and passed.
    ::testing::AssertionResult runOnDisplay(const std::string& filter, std::vector<std::string> environment) const
    {
        environment.push_back(display_);
        environment.emplace_back("QT_QPA_PLATFORM=xcb");
        environment.push_back("XDOTOOL=" + findProgram("xdotool"));
        SpawnedProcess drawing("/proc/self/exe", {"--gtest_filter=" + filter}, environment);
        if (!drawing.waitForExit(kDrawingRunDeadline))
            return ::testing::AssertionFailure() << "the run on the test display did not end";
        if (!WIFEXITED(*drawing.exitStatus()) || WEXITSTATUS(*drawing.exitStatus()) != 0)
            return ::testing::AssertionFailure() << "the run on the test display failed; see its output above";
        return ::testing::AssertionSuccess();
    }

private:
    // Xvfb picks a free display itself and writes its number to fd 3 once it accepts clients.
    static std::optional<std::string> readDisplayNumber(int fd)
    {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + kDisplayDeadline;
        while (std::chrono::steady_clock::now() < end) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0)
                continue;
            char buffer[16];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0)
                return std::nullopt;
            text.append(buffer, static_cast<std::size_t>(count));
            if (text.find('\n') != std::string::npos)
                return text.substr(0, text.find('\n'));
        }
        return std::nullopt;
    }

    Geometry geometry_;
    std::optional<SpawnedProcess> server_;
    std::optional<SpawnedProcess> tray_;
    std::string display_;
};

// ---- In the run on the display ----

// The run's QApplication, on the display given by DISPLAY.
class DisplayApplication {
public:
    DisplayApplication() : application_(argc_, argv_) {}

private:
    int argc_ = 1;
    char name_[16] = "tovalune-test";
    char* argv_[2] = {name_, nullptr};
    QApplication application_;
};

// Runs xdotool with these arguments (as a user's mouse and keyboard would act).
inline ::testing::AssertionResult xdotool(const QStringList& arguments)
{
    const int status = QProcess::execute(QString::fromLocal8Bit(std::getenv("XDOTOOL")), arguments);
    if (status != 0)
        return ::testing::AssertionFailure() << "xdotool failed";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult clickAt(QPoint point, int button)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QString::number(button)});
}

inline ::testing::AssertionResult moveTo(QPoint point)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                    QString::number(point.y())});
}

// Registers the test `suite.name` made by `make` when the environment variable `variable`
// is set (only in the run on the display). Use at namespace scope to initialise a bool.
inline bool registerOnDisplay(const char* variable, const char* suite, const char* name, const char* file, int line,
                              std::function<::testing::Test*()> make)
{
    if (std::getenv(variable) == nullptr)
        return false;
    // gtest owns the test objects its factory makes.
    ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line, std::move(make));
    return true;
}

} // namespace tovalune::test
