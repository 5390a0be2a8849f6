#include "library/listener_settings_sync.h"

#include <gtest/gtest.h>

#include <thread>

#include "concurrency/manual_main_thread.h"
#include "support/fake_cloud_key_value_store.h"

namespace tovalune {
namespace {

using Push = test::FakeCloudKeyValueStore::Push;

constexpr const char* kTrack = "TrackChangeNotifications";
constexpr const char* kRefresh = "stationDirectoryAutomaticRefreshEnabled";
constexpr const char* kRecording = "RecordingNotifications";

class ListenerSettingsSyncTest : public testing::Test {
 protected:
  // Makes the mirror and lets the change notices of its start-up arrive.
  void start() {
    sync_ = ListenerSettingsSync::make(true, cloud_, defaults_, mainThread_,
                                       [this](const std::string& key) { remoteEnables_.push_back(key); });
    ASSERT_NE(sync_, nullptr);
    mainThread_.runPending();
  }
  void remoteChange(const std::string& key, bool value) {
    cloud_->setRemote(key, value);
    cloud_->announceExternalChange({key});
    mainThread_.runPending();
  }

  ManualMainThread mainThread_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory(mainThread_);
  std::shared_ptr<test::FakeCloudKeyValueStore> cloud_ = std::make_shared<test::FakeCloudKeyValueStore>();
  std::shared_ptr<ListenerSettingsSync> sync_;
  std::vector<std::string> remoteEnables_;
};

TEST_F(ListenerSettingsSyncTest, SyncOffMakesNothingAndTouchesNothing) {
  defaults_->set(kTrack, true);
  EXPECT_EQ(ListenerSettingsSync::make(false, cloud_, defaults_, mainThread_, {}), nullptr);
  mainThread_.runPending();
  EXPECT_EQ(cloud_->synchronizeCount(), 0);
  EXPECT_EQ(cloud_->observerCount(), 0U);
  EXPECT_TRUE(cloud_->pushes().empty());
}

TEST_F(ListenerSettingsSyncTest, StartSynchronizesOnceAndTheCloudWins) {
  cloud_->setRemote(kTrack, true);  // second device: the local value is absent
  cloud_->setRemote(kRefresh, false);
  defaults_->set(kRefresh, true);
  defaults_->set(kRecording, false);  // the cloud has none
  start();
  EXPECT_EQ(cloud_->synchronizeCount(), 1);
  EXPECT_EQ(defaults_->boolValue(kTrack), true);
  EXPECT_EQ(defaults_->boolValue(kRefresh), false);
  EXPECT_EQ(defaults_->boolValue(kRecording), false);
  EXPECT_EQ(cloud_->pushes(), std::vector<Push>{Push(kRecording, false)});
  EXPECT_TRUE(remoteEnables_.empty());
}

// The change notices that reconcile's writes raise must arrive as later main-thread tasks.
// Delivered inside set(), the notice of the first key's write would push the local values
// of the keys not reconciled yet, overwriting what the cloud holds for them.
TEST_F(ListenerSettingsSyncTest, ReconcileNeverPushesStaleLocalValues) {
  cloud_->setRemote(kTrack, true);
  cloud_->setRemote(kRefresh, false);
  cloud_->setRemote(kRecording, false);
  defaults_->set(kTrack, false);
  defaults_->set(kRefresh, true);
  defaults_->set(kRecording, true);
  mainThread_.runPending();  // the notices of the test's own writes, before the mirror exists
  start();
  EXPECT_TRUE(cloud_->pushes().empty());
  EXPECT_EQ(cloud_->storedBool(kRefresh), false);
  EXPECT_EQ(cloud_->storedBool(kRecording), false);
  EXPECT_EQ(defaults_->boolValue(kTrack), true);
  EXPECT_EQ(defaults_->boolValue(kRefresh), false);
  EXPECT_EQ(defaults_->boolValue(kRecording), false);
}

TEST_F(ListenerSettingsSyncTest, ARemoteSwitchOnCallsBackOnceAndEchoesNothing) {
  defaults_->set(kRecording, false);
  start();
  cloud_->clearPushes();
  remoteChange(kRecording, true);
  EXPECT_EQ(defaults_->boolValue(kRecording), true);
  EXPECT_EQ(remoteEnables_, std::vector<std::string>{kRecording});
  mainThread_.runPending();
  EXPECT_TRUE(cloud_->pushes().empty());
  // The same value announced again is no switch.
  remoteChange(kRecording, true);
  EXPECT_EQ(remoteEnables_.size(), 1U);
}

TEST_F(ListenerSettingsSyncTest, RemoteChangesOfEachKind) {
  defaults_->set(kTrack, true);
  start();
  cloud_->clearPushes();

  remoteChange(kTrack, false);  // switched off elsewhere: no callback
  EXPECT_EQ(defaults_->boolValue(kTrack), false);
  remoteChange(kRefresh, true);  // absent here reads as off
  EXPECT_EQ(defaults_->boolValue(kRefresh), true);
  EXPECT_EQ(remoteEnables_, std::vector<std::string>{kRefresh});

  cloud_->setRemote("LogLevel", true);  // not a synced key
  cloud_->removeRemote(kRefresh);       // removed: the local value stays
  cloud_->setRemoteText(kTrack, "yes");  // not a Bool
  cloud_->announceExternalChange({"LogLevel", kRefresh, kTrack});
  mainThread_.runPending();
  EXPECT_FALSE(defaults_->contains("LogLevel"));
  EXPECT_EQ(defaults_->boolValue(kRefresh), true);
  EXPECT_EQ(defaults_->boolValue(kTrack), false);
  EXPECT_EQ(remoteEnables_.size(), 1U);
  EXPECT_TRUE(cloud_->pushes().empty());
}

TEST_F(ListenerSettingsSyncTest, RemoteChangesAnnouncedOnAnotherThreadApplyOnTheMainThread) {
  start();
  cloud_->setRemote(kTrack, true);
  std::thread([this] { cloud_->announceExternalChange({kTrack}); }).join();
  EXPECT_FALSE(defaults_->contains(kTrack));
  mainThread_.runPending();
  EXPECT_EQ(defaults_->boolValue(kTrack), true);
  EXPECT_EQ(remoteEnables_, std::vector<std::string>{kTrack});
}

TEST_F(ListenerSettingsSyncTest, LocalSwitchesArePushedOnceEach) {
  start();
  defaults_->set(kRefresh, true);
  mainThread_.runPending();
  EXPECT_EQ(cloud_->pushes(), std::vector<Push>{Push(kRefresh, true)});
  defaults_->set(kRefresh, true);  // no change
  defaults_->set("LogLevel", std::string("debug"));  // unrelated
  mainThread_.runPending();
  EXPECT_EQ(cloud_->pushes().size(), 1U);
  defaults_->set(kRefresh, false);
  mainThread_.runPending();
  EXPECT_EQ(cloud_->pushes(), (std::vector<Push>{Push(kRefresh, true), Push(kRefresh, false)}));
  EXPECT_EQ(cloud_->synchronizeCount(), 1);
}

TEST_F(ListenerSettingsSyncTest, AKeyHoldingTextIsNeverPushedButTheCloudReplacesIt) {
  defaults_->set(kTrack, std::string("yes"));
  defaults_->set(kRecording, std::string("no"));
  cloud_->setRemote(kRecording, true);
  start();
  defaults_->set(kRefresh, false);  // any change makes the mirror look at every key
  mainThread_.runPending();
  EXPECT_EQ(cloud_->pushes(), std::vector<Push>{Push(kRefresh, false)});
  EXPECT_EQ(defaults_->stringValue(kTrack), "yes");
  EXPECT_EQ(defaults_->boolValue(kRecording), true);
}

TEST_F(ListenerSettingsSyncTest, AGoneMirrorHearsNothing) {
  start();
  sync_.reset();
  EXPECT_EQ(cloud_->observerCount(), 0U);
  cloud_->setRemote(kTrack, true);
  defaults_->set(kRefresh, true);
  mainThread_.runPending();
  EXPECT_FALSE(defaults_->contains(kTrack));
  EXPECT_TRUE(cloud_->pushes().empty());
}

}  // namespace
}  // namespace tovalune
