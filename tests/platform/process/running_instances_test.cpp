#include "platform/process/running_instances.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/process/process_arguments.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

bool contains(const std::vector<pid_t>& pids, pid_t pid) { return std::find(pids.begin(), pids.end(), pid) != pids.end(); }

std::optional<char> stateOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  return ProcRunningInstances::processStateOfStatLine(line);
}

TEST(ProcRunningInstances, ReadsTheStateAfterTheLastParenthesis) {
  EXPECT_EQ(ProcRunningInstances::processStateOfStatLine("42 (tovalune) S 1 42 42"), 'S');
  EXPECT_EQ(ProcRunningInstances::processStateOfStatLine("42 (a) b) (c) Z 1 42"), 'Z');
  EXPECT_EQ(ProcRunningInstances::processStateOfStatLine("42 (name with spaces) R 1"), 'R');
  EXPECT_EQ(ProcRunningInstances::processStateOfStatLine("42 tovalune S 1"), std::nullopt);
  EXPECT_EQ(ProcRunningInstances::processStateOfStatLine("42 (cut)"), std::nullopt);
  EXPECT_EQ(ProcRunningInstances::processStateOfStatLine(""), std::nullopt);
}

// A copy of this very program counts while it runs, no longer once it is a zombie;
// another program never counts. Other copies of the test binary may run alongside, so
// only the children are looked for.
// Kills and reaps the test's children, also when an assertion ends the test early.
struct Children {
  std::vector<pid_t> pids;
  ~Children() {
    for (const pid_t pid : pids) {
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
};

TEST(ProcRunningInstances, CountsLiveCopiesOfThisProgramOnly) {
  const ProcRunningInstances instances;
  Children children;
  int pipe[2];
  // Close-on-exec, so the other program does not keep the copy's pipe open.
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const pid_t copy = ::fork();
  ASSERT_GE(copy, 0);
  if (copy == 0) {
    char byte;
    ::close(pipe[1]);
    (void)::read(pipe[0], &byte, 1);  // until the parent closes its end
    ::_exit(0);
  }
  children.pids.push_back(copy);
  ::close(pipe[0]);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  children.pids.push_back(other);
  ASSERT_TRUE(test::waitUntil([&] {
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(other) + "/exe");
    return exe.filename() == "sleep";
  }));

  auto found = instances.otherInstances();
  ASSERT_TRUE(found);
  EXPECT_TRUE(contains(*found, copy));
  EXPECT_FALSE(contains(*found, other));
  EXPECT_FALSE(contains(*found, ::getpid()));

  ::close(pipe[1]);  // the copy quits and stays a zombie until reaped
  ASSERT_TRUE(test::waitUntil([&] { return stateOf(copy) == 'Z'; }));
  found = instances.otherInstances();
  ASSERT_TRUE(found);
  EXPECT_FALSE(contains(*found, copy));
}

TEST(ProcessArguments, AreTheOnesThisProcessWasStartedWith) {
  const auto arguments = currentProcessArguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(std::filesystem::path(arguments.front()).filename(), "test_platform");
  EXPECT_TRUE(environmentContains("PATH"));
  EXPECT_FALSE(environmentContains("TOVALUNE_SURELY_NOT_SET_ANYWHERE"));
}

}  // namespace
}  // namespace tovalune::platform
