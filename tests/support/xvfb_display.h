#pragma once

// A private X server (Xvfb) on a free display for screenshot tests: the test starts it,
// then runs this test program again on it with only the part that draws.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/spawned_process.h"
#include "support/test_artifacts.h"

namespace tovalune::test {

class XvfbDisplay {
 public:
  static constexpr std::chrono::seconds kStartDeadline{30};
  static constexpr std::chrono::seconds kRunDeadline{120};

  static std::string xvfbPath() { return QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toStdString(); }

  XvfbDisplay(int width, int height) {
    if (xvfbPath().empty()) return;
    int displayPipe[2];
    if (::pipe(displayPipe) != 0) return;
    server_.emplace(xvfbPath(),
                    std::vector<std::string>{"-displayfd", "3", "-screen", "0",
                                             std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                                             "tcp"},
                    std::vector<std::string>{}, displayPipe[1]);
    ::close(displayPipe[1]);
    if (const auto number = readLine(displayPipe[0])) display_ = "DISPLAY=:" + *number;
    ::close(displayPipe[0]);
  }

  bool isRunning() const { return !display_.empty(); }

  // Runs the tests matching `filter` of this program on the display with `environment`
  // added; succeeds when they ran and passed.
  ::testing::AssertionResult run(const std::string& filter, std::vector<std::string> environment) const {
    environment.push_back(display_);
    environment.emplace_back("QT_QPA_PLATFORM=xcb");
    SpawnedProcess drawing("/proc/self/exe", {"--gtest_filter=" + filter}, environment);
    if (!drawing.waitForExit(kRunDeadline)) return ::testing::AssertionFailure() << "the run on the display did not end";
    if (!WIFEXITED(*drawing.exitStatus()) || WEXITSTATUS(*drawing.exitStatus()) != 0) {
      return ::testing::AssertionFailure() << "the run on the display failed; see its output above";
    }
    return ::testing::AssertionSuccess();
  }

 private:
  // Xvfb picks a free display and writes its number to fd 3 once it accepts clients.
  static std::optional<std::string> readLine(int fd) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + kStartDeadline;
    while (std::chrono::steady_clock::now() < end) {
      pollfd readable{fd, POLLIN, 0};
      if (::poll(&readable, 1, 100) <= 0) continue;
      char buffer[16];
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count <= 0) return std::nullopt;
      text.append(buffer, static_cast<std::size_t>(count));
      if (text.find('\n') != std::string::npos) return text.substr(0, text.find('\n'));
    }
    return std::nullopt;
  }

  std::optional<SpawnedProcess> server_;
  std::string display_;
};

}  // namespace tovalune::test
