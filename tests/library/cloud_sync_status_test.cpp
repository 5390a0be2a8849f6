/*
 * Tests CloudSyncStatus driven by a FakeCloudSyncBackend on a ManualMainThread. The status turns
 * account answers and sync events into a state and a first-import-settled flag; a table of
 * transitions covers how those answers and events combine. The backend's calls are only applied
 * when the main thread runs, so the helpers call runPending or advance after each answer or event.
 * Further tests cover logging through CapturedAppLog, answers from other threads, the shared
 * instance, timed waits for the first import, merging duplicate stations after imports, and
 * holding the settings mirror.
 */
#include "library/cloud_sync_status.h"

#include <gtest/gtest.h>

#include <thread>

#include "concurrency/manual_main_thread.h"
#include "library/captured_log.h"
#include "library/library_fixture.h"
#include "library/listener_settings_sync.h"
#include "platform/cloud/unavailable_cloud_sync_backend.h"
#include "support/fake_cloud_key_value_store.h"
#include "support/fake_cloud_sync.h"

namespace tovalune {
namespace {

using platform::CloudAccountStatus;
using platform::CloudSyncError;
using platform::CloudSyncEvent;
using platform::CloudSyncEventType;
using test::FakeCloudSyncBackend;
using State = CloudSyncStatus::State;
using namespace std::chrono_literals;

class CloudSyncStatusTest : public testing::Test {
 public:
  std::shared_ptr<CloudSyncStatus> make(bool syncEnabled = true) {
    return CloudSyncStatus::make(mainThread_, backend_, syncEnabled);
  }
  // The status applies backend events on the main thread, so the queue is run before the test
  // looks at the state.
  void event(const std::optional<CloudSyncEvent>& event) {
    backend_->announceEvent(event);
    mainThread_.runPending();
  }
  void account(std::optional<CloudAccountStatus> status) {
    // Asserting the answer makes sure a request was outstanding to be answered.
    ASSERT_TRUE(backend_->answerAccountStatus(status));
    mainThread_.runPending();
  }

  ManualMainThread mainThread_;
  // Declared after mainThread_ so that, by member order, the thread exists when the log capture is
  // built.
  test::CapturedAppLog log_{mainThread_};
  std::shared_ptr<FakeCloudSyncBackend> backend_ = std::make_shared<FakeCloudSyncBackend>();
};

// With sync off, the status settles at once, never asks the backend anything, registers no
// observers and logs nothing.
TEST_F(CloudSyncStatusTest, SyncOffIsSettledAndNeverUsesTheBackend) {
  auto status = make(false);
  EXPECT_EQ(status->state(), State::off);
  EXPECT_TRUE(status->isFirstImportSettled());
  EXPECT_EQ(status->statusText(), "Off on this Mac. Stations and history already in iCloud stay there.");
  EXPECT_EQ(backend_->requestCount(), 0);
  EXPECT_EQ(backend_->observerCount(), 0U);
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(CloudSyncStatusTest, SyncOnChecksAndAsksForTheAccountAtOnce) {
  auto status = make();
  EXPECT_EQ(status->state(), State::checking);
  EXPECT_EQ(status->statusText(), "Checking iCloud\u2026");
  EXPECT_FALSE(status->isFirstImportSettled());
  // With sync on, one account request goes out immediately and two observers are registered with
  // the backend.
  EXPECT_EQ(backend_->requestCount(), 1);
  EXPECT_EQ(backend_->observerCount(), 2U);
}

// One row: what happens from creation (sync on), and where it ends.
struct TransitionRow {
  const char* name;
  std::vector<std::function<void(CloudSyncStatusTest&)>> steps;
  State state;
  bool settled;

  // Lets gtest print a row by its name in failure messages.
  friend void PrintTo(const TransitionRow& row, std::ostream* out) { *out << row.name; }
};

class CloudSyncTransitions : public CloudSyncStatusTest, public testing::WithParamInterface<TransitionRow> {};

// The status is captured by value, so each row owns its answer.
std::function<void(CloudSyncStatusTest&)> answer(std::optional<CloudAccountStatus> status) {
  return [status](CloudSyncStatusTest& test) { test.account(status); };
}
std::function<void(CloudSyncStatusTest&)> deliver(std::optional<CloudSyncEvent> event) {
  return [event](CloudSyncStatusTest& test) { test.event(event); };
}
// Builds an event that has ended, with the given outcome and error.
CloudSyncEvent finished(CloudSyncEventType type, bool succeeded, std::optional<CloudSyncError> error = {}) {
  return FakeCloudSyncBackend::finished(type, succeeded, std::move(error));
}
const CloudSyncError kNotAuthenticated = FakeCloudSyncBackend::cloudError(9, "Not signed in");
const CloudSyncError kNetwork = FakeCloudSyncBackend::cloudError(3, "The network is down");
// Code 9 of another error domain is not the cloud's "not authenticated".
const CloudSyncError kLocalNine{.isCloudServiceError = false, .code = 9, .localizedDescription = "Local"};
constexpr auto kImport = CloudSyncEventType::importing;
constexpr auto kExport = CloudSyncEventType::exporting;
constexpr auto kSetup = CloudSyncEventType::setup;

TEST_P(CloudSyncTransitions, EndInTheExpectedState) {
  const TransitionRow& row = GetParam();
  auto status = make();
  // Steps run in order against a status freshly created with sync on.
  for (const auto& step : row.steps) step(*this);
  EXPECT_EQ(status->state(), row.state);
  EXPECT_EQ(status->isFirstImportSettled(), row.settled);
}

// Only an account answer of available leads to syncing without settling, and every other answer
// settles. A not-authenticated import settles but a not-authenticated export does not. A later
// success does not leave notSignedIn, whereas a network error does. An import without success or
// error settles yet stays checking. An event without an end date, or no event at all, changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CloudSyncTransitions,
    testing::Values(
        TransitionRow{"Available", {answer(CloudAccountStatus::available)}, State::syncing, false},
        TransitionRow{"NoAccount", {answer(CloudAccountStatus::noAccount)}, State::notSignedIn, true},
        TransitionRow{"Restricted", {answer(CloudAccountStatus::restricted)}, State::unavailable, true},
        TransitionRow{"CouldNotDetermine", {answer(CloudAccountStatus::couldNotDetermine)}, State::unavailable, true},
        TransitionRow{"TemporarilyUnavailable", {answer(CloudAccountStatus::temporarilyUnavailable)},
                      State::unavailable, true},
        TransitionRow{"UnknownNumber", {answer(static_cast<CloudAccountStatus>(77))}, State::unavailable, true},
        TransitionRow{"QueryFailed", {answer(std::nullopt)}, State::unavailable, true},
        TransitionRow{"ImportNotAuthenticated", {deliver(finished(kImport, false, kNotAuthenticated))},
                      State::notSignedIn, true},
        TransitionRow{"ExportNotAuthenticated", {deliver(finished(kExport, false, kNotAuthenticated))},
                      State::notSignedIn, false},
        TransitionRow{"ExportOtherError", {deliver(finished(kExport, false, kNetwork))}, State::unavailable, false},
        TransitionRow{"LocalErrorCodeNine", {deliver(finished(kSetup, false, kLocalNine))}, State::unavailable, false},
        TransitionRow{"ImportSucceeded", {deliver(finished(kImport, true))}, State::syncing, true},
        TransitionRow{"ImportWithoutSuccess", {deliver(finished(kImport, false))}, State::checking, true},
        TransitionRow{"SuccessStaysNotSignedIn",
                      {answer(CloudAccountStatus::noAccount), deliver(finished(kExport, true))}, State::notSignedIn,
                      true},
        TransitionRow{"ImportWhileNotSignedIn",
                      {deliver(finished(kExport, false, kNotAuthenticated)), deliver(finished(kImport, true))},
                      State::notSignedIn, true},
        TransitionRow{"ExportLeavesUnavailable",
                      {deliver(finished(kExport, false, kNetwork)), deliver(finished(kExport, true))}, State::syncing,
                      false},
        TransitionRow{"ErrorLeavesNotSignedIn",
                      {answer(CloudAccountStatus::noAccount), deliver(finished(kExport, false, kNetwork))},
                      State::unavailable, true},
        TransitionRow{"AccountChangeLeavesNotSignedIn",
                      {answer(CloudAccountStatus::noAccount),
                       [](CloudSyncStatusTest& test) {
                         // The change makes the status ask again; the next step runs that request,
                         // and the last step answers it.
                         test.backend_->announceAccountChange();
                       },
                       [](CloudSyncStatusTest& test) { test.mainThread_.runPending(); },
                       answer(CloudAccountStatus::available)},
                      State::syncing, true},
        TransitionRow{"RunningEventWithError",
                      {deliver(CloudSyncEvent{.type = kImport, .endDate = std::nullopt, .succeeded = false,
                                              .error = kNotAuthenticated})},
                      State::checking, false},
        TransitionRow{"NoEvent", {deliver(std::nullopt)}, State::checking, false}),
    [](const testing::TestParamInfo<TransitionRow>& info) { return std::string(info.param.name); });

// Only three lines are expected: the two account answers and the failed import. The account change
// itself and the export still running with an error write nothing.
TEST_F(CloudSyncStatusTest, LogsAccountStatusAndFailedEvents) {
  auto status = make();
  account(CloudAccountStatus::available);
  backend_->announceAccountChange();
  mainThread_.runPending();
  account(std::nullopt);
  event(finished(kImport, false, kNetwork));
  event(CloudSyncEvent{.type = kExport, .endDate = std::nullopt, .succeeded = false, .error = kNetwork});
  const auto entries = log_.entries();
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].message, "cloud account status=available sync=syncing");
  EXPECT_EQ(entries[0].type, platform::LogType::defaultType);
  EXPECT_EQ(entries[1].message, "cloud account status=queryFailed sync=unavailable");
  EXPECT_EQ(entries[2].message, "cloud import failed: The network is down");
  EXPECT_EQ(entries[2].type, platform::LogType::error);
  EXPECT_EQ(entries[2].category, "general");
}

TEST_F(CloudSyncStatusTest, AnswersFromOtherThreadsAreAppliedOnTheMainThreadInOrder) {
  auto status = make();
  int stateChanges = 0;
  int settledChanges = 0;
  QObject::connect(status.get(), &CloudSyncStatus::stateChanged, [&] { ++stateChanges; });
  QObject::connect(status.get(), &CloudSyncStatus::firstImportSettledChanged, [&] { ++settledChanges; });
  backend_->announceAccountChange();
  mainThread_.runPending();
  // Two requests so far: the one made at creation and the one after the account change.
  ASSERT_EQ(backend_->requestCount(), 2);
  std::thread([this] {
    backend_->answerAccountStatus(CloudAccountStatus::available);
    backend_->answerAccountStatus(CloudAccountStatus::noAccount);
    backend_->announceEvent(finished(kExport, true));
  }).join();
  // The answers were given on another thread and are queued, so nothing changes until the main
  // thread runs.
  EXPECT_EQ(status->state(), State::checking);
  mainThread_.runPending();
  EXPECT_EQ(status->state(), State::notSignedIn);
  EXPECT_TRUE(status->isFirstImportSettled());
  EXPECT_EQ(stateChanges, 2);  // syncing, then notSignedIn; the export changes nothing
  // noAccount is what settles the first import, which happens once.
  EXPECT_EQ(settledChanges, 1);
}

TEST_F(CloudSyncStatusTest, WithoutACloudServiceTheFirstImportIsSettledFromTheStart) {
  // A backend with no cloud service makes the status unavailable and settled from the start.
  auto status = CloudSyncStatus::make(mainThread_, std::make_shared<platform::UnavailableCloudSyncBackend>(), true);
  EXPECT_EQ(status->state(), State::unavailable);
  EXPECT_EQ(status->statusText(), "iCloud is unavailable");
  EXPECT_TRUE(status->isFirstImportSettled());
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"cloud account status=couldNotDetermine sync=unavailable"});
  std::optional<bool> waited;
  // Even though the import is already settled, the answer comes later on the main thread.
  status->waitForFirstImport(10s, [&](bool settled) { waited = settled; });
  EXPECT_FALSE(waited);  // never inside the call
  mainThread_.runPending();
  EXPECT_EQ(waited, true);
}

TEST_F(CloudSyncStatusTest, SharedStatusIsMadeOnceAndFollowsTheLaunch) {
  const auto launch = LaunchMode::decide({{"tovalune", "-UITestingFreshInstall"}});
  CloudSyncStatus& first = CloudSyncStatus::shared(mainThread_, launch);
  // A second call with a different launch returns the first instance and ignores the new launch.
  CloudSyncStatus& again = CloudSyncStatus::shared(mainThread_, LaunchMode::decide({{"tovalune"}}));
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(&CloudSyncStatus::shared(), &first);
  // The fresh-install launch that made the instance turns sync off.
  EXPECT_EQ(first.state(), State::off);
}

TEST(CloudSyncLogNames, AreTheProgramsOwnWords) {
  const std::vector<std::pair<std::optional<CloudAccountStatus>, std::string_view>> accounts = {
      {CloudAccountStatus::couldNotDetermine, "couldNotDetermine"},
      {CloudAccountStatus::available, "available"},
      {CloudAccountStatus::restricted, "restricted"},
      {CloudAccountStatus::noAccount, "noAccount"},
      {CloudAccountStatus::temporarilyUnavailable, "temporarilyUnavailable"},
      {static_cast<CloudAccountStatus>(7), "unknown"},
      {std::nullopt, "queryFailed"},
  };
  // An unlisted number logs as "unknown" and a failed query as "queryFailed"; exporting logs as
  // "export".
  for (const auto& [status, name] : accounts) EXPECT_EQ(cloudAccountStatusName(status), name);
  EXPECT_EQ(cloudSyncEventTypeName(platform::CloudSyncEventType::setup), "setup");
  EXPECT_EQ(cloudSyncEventTypeName(platform::CloudSyncEventType::exporting), "export");
}

// --- Waiting for the first import ---

TEST_F(CloudSyncStatusTest, WaitEndsFalseAtTheTimeoutOnTheMonotonicClock) {
  auto status = make();
  account(CloudAccountStatus::available);
  std::optional<bool> waited;
  status->waitForFirstImport(10s, [&](bool settled) { waited = settled; });
  // A jump of the system date must not end the wait.
  mainThread_.manualClock().setWallTime(mainThread_.manualClock().wallNow() + 24h);
  mainThread_.advance(9750ms);
  EXPECT_FALSE(waited);
  // At exactly 10 s the wait ends with false.
  mainThread_.advance(250ms);
  EXPECT_EQ(waited, false);
}

TEST_F(CloudSyncStatusTest, WaitNoticesTheFirstImportAtTheNextLook) {
  auto status = make();
  account(CloudAccountStatus::available);
  std::optional<bool> shortWait;
  std::optional<bool> longWait;
  status->waitForFirstImport(10s, [&](bool settled) { shortWait = settled; });
  status->waitForFirstImport(60s, [&](bool settled) { longWait = settled; });
  // The import lands at 3.1 s, after the look at 3.0 s and before the one at 3.25 s.
  mainThread_.advance(3100ms);
  backend_->announceEvent(finished(kImport, true));
  mainThread_.runPending();
  EXPECT_TRUE(status->isFirstImportSettled());
  // The flag is already settled, but the waits only hear of it at their next look.
  EXPECT_FALSE(shortWait);
  mainThread_.advance(150ms);  // the look at 3.25 s
  EXPECT_EQ(shortWait, true);
  EXPECT_EQ(longWait, true);
  // Each answers once.
  shortWait.reset();
  // An answered wait is never called again, not even past the longer timeout.
  mainThread_.advance(60s);
  EXPECT_FALSE(shortWait);
}

TEST_F(CloudSyncStatusTest, WaitsEndUnansweredWhenTheStatusGoes) {
  auto status = make();
  bool called = false;
  status->waitForFirstImport(10s, [&](bool) { called = true; });
  // Destroying the status drops its pending waits without calling them.
  status.reset();
  mainThread_.advance(20s);
  EXPECT_FALSE(called);
}

// --- Merging after imports ---

class CloudSyncMergeTest : public CloudSyncStatusTest {
 protected:
  void SetUp() override {
    auto opened = ModelContainer::open(ModelConfiguration::inMemory());
    ASSERT_TRUE(opened.ok());
    container_ = *opened;
    // Both stations have the same stream URL and creation date; only their names differ.
    for (const char* name : {"Old", "Copy"}) {
      container_->mainContext().insert(RadioStation::make(RadioStation::Fields{
          .name = name, .streamURLString = "http://radio.example/live", .createdAt = test::date(2024, 1, 1)}));
    }
    ASSERT_TRUE(container_->mainContext().save().ok());
  }
  std::int64_t stationCount() { return *container_->mainContext().fetchCount<RadioStation>(); }

  std::shared_ptr<ModelContainer> container_;
};

TEST_F(CloudSyncMergeTest, ImportsWithoutErrorMergeDuplicates) {
  for (const bool succeeded : {true, false}) {
    SCOPED_TRACE(succeeded);
    auto status = make();
    status->setModelContainer(container_);
    // Another "Copy" whose URL differs only by a trailing slash, created later.
    container_->mainContext().insert(RadioStation::make(RadioStation::Fields{
        .name = "Copy", .streamURLString = "http://radio.example/live/", .createdAt = test::date(2024, 2, 1)}));
    ASSERT_TRUE(container_->mainContext().save().ok());
    // The first pass starts at 3. The second starts at 2 because the first pass merged everything
    // down to one station.
    ASSERT_EQ(stationCount(), succeeded ? 3 : 2);
    event(finished(kImport, succeeded));
    // All stations collapse to one despite their different names and the trailing slash, even
    // after an import that ended without success but also without an error.
    EXPECT_EQ(stationCount(), 1);
  }
}

TEST_F(CloudSyncMergeTest, FailedImportsExportsAndGoneContainersMergeNothing) {
  auto status = make();
  status->setModelContainer(container_);
  event(finished(kImport, false, kNetwork));
  event(finished(kExport, true));
  event(finished(kSetup, true));
  // An import with an error, an export and a setup merge nothing, so both stations remain.
  EXPECT_EQ(stationCount(), 2);

  auto other = CloudSyncStatus::make(mainThread_, backend_, true);
  {
    auto temporary = ModelContainer::open(ModelConfiguration::inMemory());
    ASSERT_TRUE(temporary.ok());
    // The container is destroyed at the end of this block.
    other->setModelContainer(*temporary);
  }
  // The status does not keep the container alive.
  EXPECT_EQ(other->modelContainer(), nullptr);
  log_.clear();
  event(finished(kImport, true));  // both statuses hear it; only the first has a container
  EXPECT_EQ(stationCount(), 1);
  // The merge logs how many duplicates it removed.
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"merged 1 duplicate station(s) after sync"});
}

TEST_F(CloudSyncStatusTest, HoldsTheSettingsMirror) {
  auto status = make();
  auto defaults = platform::UserDefaults::inMemory(mainThread_);
  auto mirror = ListenerSettingsSync::make(true, std::make_shared<test::FakeCloudKeyValueStore>(), defaults,
                                           mainThread_, {});
  const std::weak_ptr<ListenerSettingsSync> weakMirror = mirror;
  status->setSettingsSync(std::move(mirror));
  // The mirror stays alive after being handed over, so the status holds it strongly and returns
  // that same object.
  EXPECT_FALSE(weakMirror.expired());
  EXPECT_EQ(status->settingsSync(), weakMirror.lock());
}

}  // namespace
}  // namespace tovalune
