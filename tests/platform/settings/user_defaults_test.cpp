/*
 * Tests UserDefaults, a typed key-value store kept in a JSON file or only in memory. Each set or
 * remove changes the in-memory value at once and writes the file, either before returning or on a
 * background thread. It also queues a change notice on the given main thread, so the Qt changed
 * signal and each subscriber hear of it only when ManualMainThread::runPending runs. The file
 * tests check round trips of every value type, permissions, the order of background writes,
 * failures reported through storageProblem and the default path. The notice tests check timing,
 * cancelling, a store destroyed before its notices run and access from many threads.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "platform/settings/atomic_file_write.h"
#include "platform/settings/user_defaults.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using namespace std::chrono_literals;

// Reads the whole file as raw bytes, so a file set aside can be compared byte for byte with what
// was written.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// directory_iterator gives no order, so the names are sorted before they are compared with an
// expected vector.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One value of every type, nested ones included, with the awkward cases of each.
const std::vector<std::pair<std::string, SettingValue>>& everyType() {
    // Built once, so the write loop and the read loop compare the same values: both int64 limits,
    // an infinite double, text with non-ASCII characters, quotes and a newline, empty text and
    // data, a date before the epoch, and nested lists and dictionaries.
    static const std::vector<std::pair<std::string, SettingValue>> values = {
        {"bool", SettingValue{false}},
        {"integer", SettingValue{std::numeric_limits<std::int64_t>::min()}},
        {"integer max", SettingValue{std::numeric_limits<std::int64_t>::max()}},
        {"double", SettingValue{0.1}},
        {"whole double", SettingValue{2.0}},
        {"infinite double", SettingValue{-std::numeric_limits<double>::infinity()}},
        {"text", SettingValue{std::string("Café 100% \"quoted\"\n")}},
        {"empty text", SettingValue{std::string()}},
        {"data", SettingValue{SettingData{0x00, 0xff, 0x10, 0x80}}},
        {"empty data", SettingValue{SettingData{}}},
        {"date", SettingValue{SettingDate{std::chrono::nanoseconds(1'717'171'717'123'456'789)}}},
        {"date before 1970", SettingValue{SettingDate{std::chrono::nanoseconds(-86'400'000'000'001)}}},
        {"list", SettingValue{SettingList{SettingValue{true}, SettingValue{std::int64_t{3}},
                                          SettingValue{std::string("x")}, SettingValue{SettingList{}}}}},
        {"dictionary", SettingValue{SettingDictionary{
                           {"inner", SettingValue{SettingDictionary{{"n", SettingValue{1.5}}}}},
                           {"list", SettingValue{SettingList{SettingValue{SettingData{1, 2}}}}}}}},
    };
    return values;
}

class UserDefaultsFileTest : public ::testing::Test {
protected:
    // The config/Tovalune folders don't exist in the fresh temp dir, so opening and writing must
    // create them.
    std::filesystem::path settingsPath() const { return folder.file("config/Tovalune/settings.json"); }
    // Each call opens a new store on the same file, and the tests use that as a reopen.
    std::shared_ptr<UserDefaults> open() { return UserDefaults::openFile(settingsPath(), mainThread); }

    test::TempDir folder;
    ManualMainThread mainThread;
};

TEST_F(UserDefaultsFileTest, EveryTypeSurvivesAReopen) {
    {
        const auto defaults = open();
        for (const auto& [key, value] : everyType()) {
            defaults->set(key, value);
        }
        defaults->set("NaN", std::numeric_limits<double>::quiet_NaN());
    }
    const auto reopened = open();
    for (const auto& [key, value] : everyType()) {
        EXPECT_EQ(reopened->value(key), value) << key;
    }
    // NaN is checked apart from the rest because NaN never equals itself, so EXPECT_EQ on it would
    // fail.
    const auto nan = reopened->doubleValue("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_EQ(reopened->storageProblem(), std::nullopt);
}

TEST_F(UserDefaultsFileTest, AnotherTypeIsNotAbsent) {
    const auto defaults = open();
    defaults->set("LogLevel", std::int64_t{3});

    // Typed getters return nullopt for a value of another type instead of converting it, while
    // contains and value still see the key.
    EXPECT_EQ(defaults->stringValue("LogLevel"), std::nullopt);
    EXPECT_EQ(defaults->doubleValue("LogLevel"), std::nullopt);
    EXPECT_EQ(defaults->integerValue("LogLevel"), 3);
    EXPECT_TRUE(defaults->contains("LogLevel"));
    EXPECT_EQ(defaults->value("LogLevel"), SettingValue{std::int64_t{3}});

    EXPECT_FALSE(defaults->contains("missing"));
    EXPECT_EQ(defaults->value("missing"), std::nullopt);
    EXPECT_EQ(defaults->boolValue("missing"), std::nullopt);

    // A bool stays a bool after a reopen, not the integer 1.
    defaults->set("flag", true);
    // The first store is still open; a set without a write mode has already written the file, so
    // the second store reads the bool.
    const auto reopened = open();
    EXPECT_EQ(reopened->boolValue("flag"), true);
    EXPECT_EQ(reopened->integerValue("flag"), std::nullopt);
}

TEST_F(UserDefaultsFileTest, RemoveIsPersisted) {
    const auto defaults = open();
    defaults->set("a", std::string("x"));
    defaults->set("b", std::string("y"));
    defaults->remove("a");

    const auto reopened = open();
    EXPECT_FALSE(reopened->contains("a"));
    EXPECT_EQ(reopened->stringValue("b"), "y");
}

TEST_F(UserDefaultsFileTest, WritesAtomicallyIntoAPrivateFolder) {
    const auto defaults = open();
    for (int i = 0; i < 5; ++i) {
        defaults->set("count", std::int64_t{i});
    }

    // After five writes only settings.json is left, so the atomic write leaves no temporary file
    // behind.
    EXPECT_EQ(folderEntries(settingsPath().parent_path()), std::vector<std::string>{"settings.json"});
    struct stat status {};
    ASSERT_EQ(::stat(settingsPath().parent_path().c_str(), &status), 0);
    // The folder must be owner-only (0700) and the file owner read-write (0600).
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(settingsPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsFileTest, BackgroundWritesLeaveTheCallerAndKeepTheOrderOfChanges) {
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable diskFreed;
    bool diskIsFree = false;
    std::vector<std::thread::id> writingThreads;
    auto defaults = UserDefaults::openFile(
        settingsPath(), mainThread, [&](const std::filesystem::path& path, std::string_view contents) {
            std::unique_lock lock(mutex);
            writingThreads.push_back(std::this_thread::get_id());
            // Writes off the caller's thread meet a slow disk until the test frees it; a
            // set() that waited for such a write would hang here.
            if (std::this_thread::get_id() != caller) {
                diskFreed.wait_for(lock, 60s, [&] { return diskIsFree; });
            }
            return writeFileAtomically(path, contents);
        });

    // inBackground hands the write to another thread, which blocks in the writer; set must still
    // return.
    defaults->set("listened", 60.0, SettingsWrite::inBackground);
    const auto writeStarted = [&] {
        const std::lock_guard lock(mutex);
        return !writingThreads.empty();
    };
    // Waits until the background write is inside the writer, so the next set happens while the
    // disk is busy.
    ASSERT_TRUE(test::waitUntil(writeStarted));
    defaults->set("listened", 120.0, SettingsWrite::inBackground);
    // The newest value is readable at once, although no background write has reached the file.
    EXPECT_EQ(defaults->doubleValue("listened"), 120.0);
    {
        const std::lock_guard lock(mutex);
        EXPECT_NE(writingThreads.front(), caller);
        diskIsFree = true;
    }
    // The flag was set under the same mutex the waiter's predicate reads, so this wakeup can't be
    // missed.
    diskFreed.notify_all();

    // A change written at once carries the background ones with it, and no older one
    // written later takes it back.
    defaults->set("volume", 0.5);
    const auto onDisk = UserDefaults::openFile(settingsPath(), mainThread);
    EXPECT_EQ(onDisk->doubleValue("listened"), 120.0);
    EXPECT_EQ(onDisk->doubleValue("volume"), 0.5);
    // After the store is destroyed, the reopen still reads 120 and 0.5, so no background write
    // that finished later put back the older 60.
    defaults.reset();
    const auto reopened = UserDefaults::openFile(settingsPath(), mainThread);
    EXPECT_EQ(reopened->doubleValue("listened"), 120.0);
    EXPECT_EQ(reopened->doubleValue("volume"), 0.5);
}

TEST_F(UserDefaultsFileTest, FailedWriteKeepsTheValueAndReportsTheProblem) {
    // A plain file where the folder should be: no file can be written below it.
    const std::filesystem::path blocker = folder.writeFile("blocker", "");
    const auto defaults = UserDefaults::openFile(blocker / "settings.json", mainThread);
    defaults->set("kept", true);

    EXPECT_EQ(defaults->boolValue("kept"), true);
    // The failed write keeps the value in memory and sets storageProblem.
    EXPECT_NE(defaults->storageProblem(), std::nullopt);
    // Nothing is created next to the blocker, so a failed write leaves no partial file.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"blocker"});
}

TEST_F(UserDefaultsFileTest, UnreadableFileOpensEmptyAndIsKeptAsideAtTheFirstChange) {
    const std::vector<std::string> unreadable = {
        "{\"LogLevel\": {\"type\": \"text\", \"value\": \"debug\"",  // cut short
        "[1, 2, 3]",
        std::string(100'000, '[') + std::string(100'000, ']'),
        "\xff\xfe garbage",
    };
    for (const std::string& contents : unreadable) {
        folder.writeFile("config/Tovalune/settings.json", contents);
        // Each loop's first set leaves a .corrupt copy, so it is removed first and the check below
        // tests only this contents.
        std::filesystem::remove(folder.file("config/Tovalune/settings.json.corrupt"));

        const auto defaults = open();
        EXPECT_FALSE(defaults->contains("LogLevel"));
        EXPECT_NE(defaults->storageProblem(), std::nullopt);
        // Opening reports the problem but neither rewrites nor moves the file.
        EXPECT_EQ(readFile(settingsPath()), contents) << "opening must not touch the file";

        defaults->set("LogLevel", std::string("info"));
        // The first change moves the unreadable file aside to settings.json.corrupt with its bytes
        // unchanged, then writes a new settings.json with the value.
        EXPECT_EQ(readFile(folder.file("config/Tovalune/settings.json.corrupt")), contents);
        EXPECT_EQ(open()->stringValue("LogLevel"), "info");
    }
}

TEST_F(UserDefaultsFileTest, UnreadableEntriesAreLeftOutAndTheRestIsRead) {
    std::string deepList = R"({"type": "bool", "value": true})";
    for (int depth = 0; depth < 100; ++depth) {
        // Wraps the bool in 100 nested list entries, so the outer entry goes deeper than the
        // reader accepts.
        deepList = R"({"type": "list", "value": [)" + deepList + "]}";
    }
    folder.writeFile("config/Tovalune/settings.json", R"({
        "good": {"type": "integer", "value": 7},
        "unknown type": {"type": "color", "value": "red"},
        "wrong payload": {"type": "bool", "value": "yes"},
        "too large": {"type": "integer", "value": 18446744073709551615},
        "bad base64": {"type": "data", "value": "***"},
        "bad date": {"type": "date", "value": "2024-02-30T00:00:00Z"},
        "bad list item": {"type": "list", "value": [{"type": "text"}]},
        "untagged": 5,
        "too deep": )" + deepList + R"(
    })");
    const auto defaults = open();

    EXPECT_EQ(defaults->integerValue("good"), 7);
    for (const char* key : {"unknown type", "wrong payload", "too large", "bad base64", "bad date", "bad list item",
                            "untagged", "too deep"}) {
        // Each bad entry is dropped on its own while good is still read, and the dropped entries
        // set storageProblem.
        EXPECT_FALSE(defaults->contains(key)) << key;
    }
    EXPECT_NE(defaults->storageProblem(), std::nullopt);
}

TEST_F(UserDefaultsFileTest, DefaultPathFollowsXdgConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // setenv may invalidate the pointer getenv returned, so the old value is copied before the
    // variable changes.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(UserDefaults::defaultFilePath(), "/somewhere/config/Tovalune/settings.json");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(UserDefaults::defaultFilePath(),
              std::filesystem::path(std::getenv("HOME")) / ".config/Tovalune/settings.json");
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

class UserDefaultsNoticeTest : public ::testing::Test {
protected:
    ManualMainThread mainThread;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory(mainThread);
};

TEST_F(UserDefaultsNoticeTest, NoticesArriveOnTheMainThreadAfterTheSetter) {
    std::vector<std::string> signalled;
    std::vector<std::string> handled;
    QObject::connect(defaults.get(), &UserDefaults::changed,
                     [&](const QString& key) { signalled.push_back(key.toStdString()); });
    const auto subscription = defaults->subscribe([&](const std::string& key) {
        // The value is already readable when the notice runs.
        EXPECT_TRUE(defaults->contains("a"));
        handled.push_back(key);
    });

    defaults->set("a", true);
    // Removing an absent key changes nothing and queues no notice.
    defaults->remove("b");  // absent: nothing changes
    defaults->set("b", 1.5);
    defaults->remove("b");
    // Nothing is delivered until the main thread runs its queue, however many changes were made.
    EXPECT_TRUE(signalled.empty());
    EXPECT_TRUE(handled.empty());

    mainThread.runPending();
    // One notice per change, in order: a set, b set, b removed.
    EXPECT_EQ(signalled, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(handled, signalled);
}

TEST_F(UserDefaultsNoticeTest, CancelledSubscriptionHearsNothingMore) {
    int first = 0;
    int second = 0;
    UserDefaults::Subscription secondSubscription;
    const auto firstSubscription = defaults->subscribe([&](const std::string&) {
        ++first;
        // The first subscriber cancels the second while a notice is being delivered; second stays
        // 0, so the cancel also stops that same notice from reaching it.
        secondSubscription.cancel();
    });
    secondSubscription = defaults->subscribe([&](const std::string&) { ++second; });

    defaults->set("a", true);
    mainThread.runPending();
    defaults->set("a", false);
    mainThread.runPending();

    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

TEST_F(UserDefaultsNoticeTest, NoticeQueuedForAStoreThatIsGoneIsDropped) {
    int handled = 0;
    auto subscription = defaults->subscribe([&](const std::string&) { ++handled; });
    defaults->set("a", true);
    // The store is destroyed with a notice still queued, while the subscription object outlives
    // it; running the queue must not call the handler.
    defaults.reset();
    mainThread.runPending();
    EXPECT_EQ(handled, 0);
}

TEST_F(UserDefaultsNoticeTest, ReadersAndWritersOnManyThreads) {
    constexpr int kWriters = 4;
    constexpr int kWritesEach = 200;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kWriters; ++writer) {
        threads.emplace_back([&, writer] {
            for (int i = 0; i < kWritesEach; ++i) {
                defaults->set("key" + std::to_string(writer), std::int64_t{i});
                defaults->set("shared", std::string(i % 2 ? "odd" : "even"));
            }
        });
    }
    std::thread reader([&] {
        while (!done) {
            const auto value = defaults->stringValue("shared");
            // A reader sees either no value yet or one whole string, never a torn one.
            EXPECT_TRUE(!value || *value == "odd" || *value == "even");
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    done = true;
    reader.join();

    for (int writer = 0; writer < kWriters; ++writer) {
        // Each writer's own key ends at its last written value, kWritesEach - 1 = 199.
        EXPECT_EQ(defaults->integerValue("key" + std::to_string(writer)), kWritesEach - 1);
    }
    // One notice is queued per set call: 2 sets × 4 writers × 200 writes = 1,600.
    EXPECT_EQ(mainThread.runPending(), static_cast<std::size_t>(2 * kWriters * kWritesEach));
}

}  // namespace
}  // namespace tovalune::platform
