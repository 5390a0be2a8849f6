/*
 * Tests how LaunchMode::decide turns the argument list, the test-runner flag, the sync preference
 * and whether a cloud service exists into three decisions: UI testing, demo seeding and sync. It
 * also checks that the free functions give the same answers as the decided mode. A parameterised
 * table covers the argument combinations. Further tests pin down how the stored preference is read
 * and that thisLaunch is decided only once. The relaunch-wait tests drive waitForPreviousInstance
 * with a scripted list of other instances and a manual clock. Its pause callback advances
 * monotonic time and also pushes wall time ahead.
 */
#include "library/launch_mode.h"

#include <gtest/gtest.h>

#include "concurrency/manual_main_thread.h"
#include "library/relaunch_wait.h"
#include "platform/cloud/cloud_sync_backend.h"
#include "platform/settings/user_defaults.h"

namespace tovalune {
namespace {

// One row of the decision table. The name labels the generated test, the next three fields are the
// inputs to decide, and the last three are the expected answers.
struct LaunchCase {
  const char* name;
  std::vector<std::string> arguments;
  bool runsUnderTestRunner;
  bool syncPreferenceEnabled;
  bool uiTesting;
  bool seedsDemo;
  bool syncEnabled;

  // Without PrintTo, gtest would show an unprintable parameter as raw bytes in failure messages
  // and test listings; this prints the row name instead.
  friend void PrintTo(const LaunchCase& row, std::ostream* out) { *out << row.name; }
};

class LaunchModeDecision : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchModeDecision, FollowsTheTable) {
  const LaunchCase& row = GetParam();
  // The brace list follows the order arguments, test runner, preference. Later tests also pass a
  // fourth field, the cloud-service flag, and leave out fields they do not care about.
  const auto mode = LaunchMode::decide({row.arguments, row.runsUnderTestRunner, row.syncPreferenceEnabled});
  EXPECT_EQ(mode.isUITestingLaunch(), row.uiTesting);
  // The free function sees only the arguments, yet it must agree with the full decision for every
  // row.
  EXPECT_EQ(isUITestingLaunch(row.arguments), row.uiTesting);
  EXPECT_EQ(mode.seedsDemoLibrary(), row.seedsDemo);
  EXPECT_EQ(mode.isSyncEnabledForThisLaunch(), row.syncEnabled);
  // isSyncEnabledForLaunch takes preference, test runner, arguments, which is a different order
  // from the one decide's input uses.
  EXPECT_EQ(isSyncEnabledForLaunch(row.syncPreferenceEnabled, row.runsUnderTestRunner, row.arguments),
            row.syncEnabled);
}

// Traced through the rows: sync is on only with the preference on, no test runner and no
// UI-testing flag. Either UI flag turns UI testing on and sync off, and only -UITestingDemoLibrary
// seeds the demo. Flags with extra text or a different letter case match nothing, and
// -RelaunchedForSync changes none of the three answers.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchModeDecision,
    testing::Values(
        LaunchCase{"Plain", {"tovalune"}, false, true, false, false, true},
        LaunchCase{"PreferenceOff", {"tovalune"}, false, false, false, false, false},
        LaunchCase{"TestRunner", {"tovalune"}, true, true, false, false, false},
        LaunchCase{"FreshInstall", {"tovalune", "-UITestingFreshInstall"}, false, true, true, false, false},
        LaunchCase{"DemoLibrary", {"tovalune", "-UITestingDemoLibrary"}, false, true, true, true, false},
        LaunchCase{"Both", {"tovalune", "-UITestingDemoLibrary", "-UITestingFreshInstall"}, false, true, true, true,
                   false},
        // Only whole arguments count.
        LaunchCase{"LongerText", {"tovalune", "-UITestingFreshInstallX", "x-UITestingDemoLibrary"}, false, true, false,
                   false, true},
        LaunchCase{"OtherCase", {"tovalune", "-uitestingfreshinstall"}, false, true, false, false, true},
        LaunchCase{"Relaunched", {"tovalune", "-RelaunchedForSync"}, false, true, false, false, true}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

// Nothing ever arrives from another device without a cloud service, so nothing a merge or
// the settings mirror does is wanted: sync stays off whatever the preference says.
TEST(LaunchMode, WithoutACloudServiceSyncIsNeverOn) {
  // Both preference values are tried, with and without the relaunch argument. The fourth field,
  // false, is what keeps sync off each time.
  for (const bool preference : {true, false}) {
    EXPECT_FALSE(LaunchMode::decide({{"tovalune"}, false, preference, false}).isSyncEnabledForThisLaunch());
    EXPECT_FALSE(LaunchMode::decide({{"tovalune", "-RelaunchedForSync"}, false, preference, false})
                     .isSyncEnabledForThisLaunch());
  }
  // The platform reports no cloud sync here, so thisLaunch, built from the real arguments and
  // empty in-memory defaults, must keep sync off as well.
  EXPECT_FALSE(platform::systemHasCloudSync());
  ManualMainThread mainThread;
  auto defaults = platform::UserDefaults::inMemory(mainThread);
  EXPECT_FALSE(LaunchMode::thisLaunch(*defaults).isSyncEnabledForThisLaunch());
}

TEST(LaunchMode, RelaunchArgumentIsAWholeElement) {
  // Only the arguments are given. The relaunch flag must equal a whole argument, so a longer
  // argument that merely starts with it does not count.
  EXPECT_TRUE(LaunchMode::decide({{"a", "-RelaunchedForSync"}}).isRelaunchedForSync());
  EXPECT_FALSE(LaunchMode::decide({{"a", "-RelaunchedForSyncNow"}}).isRelaunchedForSync());
}

TEST(LaunchMode, SyncPreferenceIsOnUnlessItHoldsFalse) {
  ManualMainThread mainThread;
  auto defaults = platform::UserDefaults::inMemory(mainThread);
  // A missing key counts as on. Only a stored Bool false turns the preference off, while the text
  // "false" and the integer 0 both read as on.
  EXPECT_TRUE(isSyncPreferenceEnabled(*defaults));  // absent
  defaults->set(kSyncPreferenceKey, false);
  EXPECT_FALSE(isSyncPreferenceEnabled(*defaults));
  defaults->set(kSyncPreferenceKey, true);
  EXPECT_TRUE(isSyncPreferenceEnabled(*defaults));
  defaults->set(kSyncPreferenceKey, std::string("false"));  // not a Bool
  EXPECT_TRUE(isSyncPreferenceEnabled(*defaults));
  defaults->set(kSyncPreferenceKey, std::int64_t{0});
  EXPECT_TRUE(isSyncPreferenceEnabled(*defaults));
}

// thisLaunch keeps its first decision. Later calls return the same object no matter how the
// defaults change in between.
TEST(LaunchMode, ThisLaunchIsDecidedOnce) {
  ManualMainThread mainThread;
  auto defaults = platform::UserDefaults::inMemory(mainThread);
  const LaunchMode& first = LaunchMode::thisLaunch(*defaults);
  // Storing the opposite of the first answer ensures that any fresh decision would differ, so
  // matching answers prove nothing was decided again.
  defaults->set(kSyncPreferenceKey, !first.isSyncEnabledForThisLaunch());
  const LaunchMode& second = LaunchMode::thisLaunch(*defaults);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.isSyncEnabledForThisLaunch(), first.isSyncEnabledForThisLaunch());
  // The test binary is no UI-testing launch, and the argument list is the real one.
  EXPECT_FALSE(first.isUITestingLaunch());
  // The overload without arguments reads the process's own argument list, which for the test
  // binary holds no UI-testing flag.
  EXPECT_FALSE(isUITestingLaunch());
  ASSERT_FALSE(first.arguments().empty());
}

// Instances that quit after a number of looks; counts the looks and pauses.
class ScriptedInstances final : public platform::RunningInstances {
 public:
  // looksWhileRunning is how many calls report another instance before the list turns empty. With
  // knowsItself false, every call returns nullopt instead.
  explicit ScriptedInstances(int looksWhileRunning, bool knowsItself = true)
      : looksWhileRunning_(looksWhileRunning), knowsItself_(knowsItself) {}
  // Every call counts as a look, including the nullopt case. With ScriptedInstances(3), looks 1 to
  // 3 return pid 4242 and look 4 returns an empty list.
  std::optional<std::vector<pid_t>> otherInstances() const override {
    ++looks;
    if (!knowsItself_) return std::nullopt;
    if (looks <= looksWhileRunning_) return std::vector<pid_t>{4242};
    return std::vector<pid_t>{};
  }
  // mutable, so that the const override can still count its calls.
  mutable int looks = 0;

 private:
  int looksWhileRunning_;
  bool knowsItself_;
};

class RelaunchWait : public testing::Test {
 protected:
  // The callback counts the pause and advances monotonic time by exactly the requested duration.
  // It then moves wall time forward an hour, so the result depends on monotonic time alone.
  RelaunchWaitOutcome wait(const LaunchMode& launch, const ScriptedInstances& instances) {
    return waitForPreviousInstance(launch, instances, clock_, [this](std::chrono::nanoseconds duration) {
      ++pauses_;
      clock_.advance(duration);
      // The system date jumping ahead meanwhile must not end the wait.
      clock_.setWallTime(clock_.wallNow() + std::chrono::hours(1));
    });
  }

  ManualClock clock_;
  int pauses_ = 0;
  // Built only from arguments. The relaunch flag is what makes waitForPreviousInstance look for
  // other instances at all.
  const LaunchMode relaunched_ = LaunchMode::decide({{"tovalune", "-RelaunchedForSync"}});
};

TEST_F(RelaunchWait, WithoutTheArgumentNothingIsLookedAt) {
  ScriptedInstances instances(100);
  // Without the flag the outcome is notRelaunched before any look or pause happens.
  EXPECT_EQ(wait(LaunchMode::decide({{"tovalune"}}), instances), RelaunchWaitOutcome::notRelaunched);
  EXPECT_EQ(instances.looks, 0);
  EXPECT_EQ(pauses_, 0);
}

TEST_F(RelaunchWait, NoOtherInstanceMeansNoWait) {
  ScriptedInstances instances(0);
  // The first look already returns an empty list, so the wait ends with no pause.
  EXPECT_EQ(wait(relaunched_, instances), RelaunchWaitOutcome::previousInstanceGone);
  EXPECT_EQ(pauses_, 0);
}

TEST_F(RelaunchWait, PollsEveryTenthOfASecondUntilThePreviousInstanceQuits) {
  ScriptedInstances instances(3);
  EXPECT_EQ(wait(relaunched_, instances), RelaunchWaitOutcome::previousInstanceGone);
  // Three looks that report an instance cause three pauses, and the fourth look, empty, ends the
  // wait.
  EXPECT_EQ(pauses_, 3);
  EXPECT_EQ(instances.looks, 4);
}

TEST_F(RelaunchWait, GivesUpAfterFiveSecondsOfMonotonicTime) {
  ScriptedInstances instances(1'000);
  const auto start = clock_.monotonicNow();
  EXPECT_EQ(wait(relaunched_, instances), RelaunchWaitOutcome::deadlinePassed);
  // 50 pauses add up to exactly 5 s of monotonic time, so each pause is 0.1 s. The 50 hours of
  // wall-clock jumps do not shorten the wait.
  EXPECT_EQ(pauses_, 50);
  EXPECT_EQ(clock_.monotonicNow() - start, std::chrono::seconds(5));
}

TEST_F(RelaunchWait, AnUnknownOwnProgramMeansNoWait) {
  // A nullopt on the first look gives unknownProgram at once, without pausing.
  ScriptedInstances instances(1'000, /*knowsItself=*/false);
  EXPECT_EQ(wait(relaunched_, instances), RelaunchWaitOutcome::unknownProgram);
  EXPECT_EQ(pauses_, 0);
}

}  // namespace
}  // namespace tovalune
