/*
 * Tests the store that decides where recordings go: a default folder under Downloads, a folder the
 * user chose that is kept as bookmark bytes in the user defaults, or a fixed folder that overrides
 * both. A fake bookmark service switches each system failure on or off and counts access starts
 * and stops per folder. The tests cover creating the default folder on demand, stored bookmarks
 * that are gone, stale or cannot be refreshed at launch, opening errors and how they clear,
 * pairing each access start with one stop, choosing and resetting a folder, showing the home
 * folder as a tilde, and the path-based bookmark implementation.
 */
#include <gtest/gtest.h>

#include <map>

#include "concurrency/manual_main_thread.h"
#include "platform/settings/user_defaults.h"
#include "recording/recording_destination_store.h"
#include "support/temp_dir.h"

namespace tovalune {
namespace {

using Error = RecordingDestinationError;
using Bookmark = RecordingFolderBookmarks::Bookmark;

// Bookmarks are "<path>" or "stale:<path>"; each behaviour the system could show is a switch.
class FakeBookmarks final : public RecordingFolderBookmarks {
public:
    std::optional<Resolved> resolve(std::span<const std::uint8_t> bookmark) const override
    {
        // The bookmark bytes are read as text, because every bookmark this fake makes is a path.
        std::string text(bookmark.begin(), bookmark.end());
        // When unresolvable is set, every bookmark fails, whatever its text.
        if (unresolvable)
            return std::nullopt;
        const bool stale = text.starts_with("stale:");
        // Strips the six-character prefix, so "stale:/x" resolves to "/x" marked stale.
        if (stale)
            text = text.substr(6);
        return Resolved{text, stale};
    }
    Made makeBookmark(const std::filesystem::path& folder) const override
    {
        // The string alternative of Made carries the error text that the store passes on.
        if (refusesBookmarks)
            return std::string("bookmark refused");
        const std::string text = folder.string();
        return Bookmark(text.begin(), text.end());
    }
    // Counts every start, even a refused one, so tests can check that starts and stops balance.
    bool startAccessing(const std::filesystem::path& folder) override
    {
        ++started[folder];
        return !refusesAccess;
    }
    void stopAccessing(const std::filesystem::path& folder) override { ++stopped[folder]; }
    bool isWritable(const std::filesystem::path&) const override { return writable; }

    bool unresolvable = false;
    bool refusesBookmarks = false;
    bool refusesAccess = false;
    bool writable = true;
    // Per-folder counts. Indexing with operator[] adds a zero entry for a folder not yet seen.
    std::map<std::filesystem::path, int> started;
    std::map<std::filesystem::path, int> stopped;
};

Bookmark bytes(std::string_view text)
{
    return Bookmark(text.begin(), text.end());
}

class DestinationStoreTest : public ::testing::Test {
protected:
    // Each call reads the current defaults and fake settings, so building a new store after a
    // change plays the part of a relaunch.
    std::unique_ptr<RecordingDestinationStore> makeStore(std::optional<std::filesystem::path> fixed = std::nullopt)
    {
        return std::make_unique<RecordingDestinationStore>(RecordingDestinationStore::Options{
            .fixedFolder = std::move(fixed),
            .defaults = defaults,
            .bookmarks = bookmarks,
            .downloadsFolder = downloads,
        });
    }

    // Turns the result into either the error's text or "opened", so one string comparison covers
    // both outcomes.
    static std::string describe(const RecordingDestinationStore::Opened& opened)
    {
        const auto* error = std::get_if<Error>(&opened);
        return error ? error->description : std::string("opened");
    }

    ManualMainThread mainThread;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    std::shared_ptr<FakeBookmarks> bookmarks = std::make_shared<FakeBookmarks>();
    test::TempDir home{"tovalune-home"};
    // Lives under the temporary home and is never created up front.
    std::filesystem::path downloads = home.path() / "Downloads";
    std::filesystem::path defaultFolder = downloads / "Tovalune Recordings";
};

TEST_F(DestinationStoreTest, TheDefaultFolderIsCreatedWhenFirstOpened)
{
    // A fresh store points at the default folder and does not create it yet.
    auto store = makeStore();
    EXPECT_EQ(store->directoryURL(), defaultFolder);
    EXPECT_EQ(store->accessError(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(defaultFolder));

    // Without permission to create, the missing folder fails with the system's message, and that
    // message stays as the access error.
    EXPECT_EQ(describe(store->makeAccess(false)), "No such file or directory");
    EXPECT_EQ(store->accessError(), "No such file or directory");
    const auto opened = store->makeAccess(true);
    ASSERT_EQ(describe(opened), "opened");
    EXPECT_EQ(std::get<0>(opened)->url(), defaultFolder);
    EXPECT_TRUE(std::filesystem::is_directory(defaultFolder));
    EXPECT_EQ(store->accessError(), std::nullopt);
    // The default folder is opened without any bookmark access.
    EXPECT_TRUE(bookmarks->started.empty());
}

TEST_F(DestinationStoreTest, StoredBookmarksAtLaunch)
{
    // One that no longer resolves: the default folder, a message, and the key is gone.
    defaults->set(RecordingDestinationStore::kBookmarkKey, bytes("/gone"));
    bookmarks->unresolvable = true;
    auto store = makeStore();
    EXPECT_EQ(store->directoryURL(), defaultFolder);
    EXPECT_EQ(store->accessError(), std::string(RecordingDestinationStore::kUnavailableAtLaunchMessage));
    EXPECT_FALSE(defaults->contains(RecordingDestinationStore::kBookmarkKey));

    // A stale one is refreshed, in the store and in the settings.
    bookmarks->unresolvable = false;
    const std::string chosen = home.path().string();
    defaults->set(RecordingDestinationStore::kBookmarkKey, bytes("stale:" + chosen));
    store = makeStore();
    EXPECT_EQ(store->directoryURL(), home.path());
    EXPECT_EQ(store->bookmarkData(), bytes(chosen));
    EXPECT_EQ(defaults->dataValue(RecordingDestinationStore::kBookmarkKey), bytes(chosen));
    EXPECT_TRUE(bookmarks->started.empty());

    // When the refresh fails the old bytes stay, and the folder still opens.
    bookmarks->refusesBookmarks = true;
    defaults->set(RecordingDestinationStore::kBookmarkKey, bytes("stale:" + chosen));
    store = makeStore();
    EXPECT_EQ(store->bookmarkData(), bytes("stale:" + chosen));
    // Stale bytes still resolve, so the folder opens even though they were never refreshed.
    EXPECT_EQ(describe(store->makeAccess(false)), "opened");
    EXPECT_EQ(defaults->dataValue(RecordingDestinationStore::kBookmarkKey), bytes("stale:" + chosen));
}

TEST_F(DestinationStoreTest, OpeningAChosenFolderFails)
{
    const auto folder = home.path() / "chosen";
    std::filesystem::create_directories(folder);
    auto store = makeStore();
    ASSERT_EQ(store->chooseDirectory(folder), std::nullopt);

    bookmarks->unresolvable = true;
    // A chosen folder that cannot be resolved keeps its path and its stored key, so the choice
    // survives the failure.
    EXPECT_EQ(describe(store->makeAccess(true)), "The selected recording folder is no longer available.");
    EXPECT_EQ(store->accessError(), std::string(RecordingDestinationStore::kUnresolvableMessage));
    EXPECT_EQ(store->directoryURL(), folder);
    EXPECT_TRUE(defaults->contains(RecordingDestinationStore::kBookmarkKey));

    bookmarks->unresolvable = false;
    bookmarks->refusesAccess = true;
    EXPECT_EQ(describe(store->makeAccess(true)),
              "Tovalune does not have permission to use the selected recording folder.");
    EXPECT_EQ(store->accessError(), std::string(RecordingDestinationStore::kPermissionLostMessage));

    // Read-only: access was started once and ended once before the error came back.
    bookmarks->refusesAccess = false;
    bookmarks->writable = false;
    // The counters are cleared so that the counts below come from this one opening.
    bookmarks->started.clear();
    bookmarks->stopped.clear();
    EXPECT_EQ(describe(store->makeAccess(true)), "The selected recording folder is not writable.");
    EXPECT_EQ(store->accessError(), "The selected recording folder is not writable.");
    EXPECT_EQ(bookmarks->started[folder], 1);
    EXPECT_EQ(bookmarks->stopped[folder], 1);

    // A successful opening clears the message.
    bookmarks->writable = true;
    EXPECT_EQ(describe(store->makeAccess(true)), "opened");
    EXPECT_EQ(store->accessError(), std::nullopt);
}

TEST_F(DestinationStoreTest, AccessEndsExactlyOnce)
{
    const auto folder = home.path();
    auto store = makeStore();
    ASSERT_EQ(store->chooseDirectory(folder), std::nullopt);
    {
        auto opened = store->makeAccess(false);
        auto& access = *std::get<0>(opened);
        // A second explicit stop is ignored, and destroying the access after a stop does not stop
        // it again.
        access.stopAccessing();
        access.stopAccessing();
    }
    { auto released = store->makeAccess(false); }
    EXPECT_EQ(bookmarks->started[folder], 2);
    EXPECT_EQ(bookmarks->stopped[folder], 2);

    // The default and a fixed folder never start or end anything.
    store->resetToDefault();
    EXPECT_EQ(describe(store->makeAccess(true)), "opened");
    auto fixed = makeStore(folder);
    EXPECT_EQ(describe(fixed->makeAccess(true)), "opened");
    EXPECT_EQ(bookmarks->started[folder], 2);
    EXPECT_EQ(bookmarks->stopped[folder], 2);
    // Only the chosen folder was ever counted, so neither the default folder nor the fixed one
    // reached the bookmark service.
    EXPECT_EQ(bookmarks->started.size(), 1u);
}

TEST_F(DestinationStoreTest, ChoosingAndResetting)
{
    auto store = makeStore();
    const auto file = home.writeFile("plain", "x");
    // A plain file is refused, and nothing is stored or announced.
    EXPECT_EQ(store->chooseDirectory(file), Error::of(Error::Case::notDirectory));
    EXPECT_EQ(store->directoryURL(), defaultFolder);
    EXPECT_EQ(store->bookmarkData(), std::nullopt);
    EXPECT_FALSE(defaults->contains(RecordingDestinationStore::kBookmarkKey));

    bookmarks->refusesBookmarks = true;
    // The refused bookmark's text comes back as a system error, and the folder is not changed.
    EXPECT_EQ(store->chooseDirectory(home.path()), Error::system("bookmark refused"));
    EXPECT_EQ(store->directoryURL(), defaultFolder);

    bookmarks->refusesBookmarks = false;
    std::vector<std::filesystem::path> announced;
    QObject::connect(store.get(), &RecordingDestinationStore::directoryURLChanged,
                     [&](const std::filesystem::path& folder) { announced.push_back(folder); });
    ASSERT_EQ(store->chooseDirectory(home.path()), std::nullopt);
    EXPECT_EQ(defaults->dataValue(RecordingDestinationStore::kBookmarkKey), bytes(home.path().string()));
    store->resetToDefault();
    // Both the choice and the reset announced their new folder, in that order.
    EXPECT_EQ(announced, (std::vector{home.path(), defaultFolder}));
    EXPECT_FALSE(defaults->contains(RecordingDestinationStore::kBookmarkKey));

    // A fixed folder ignores both.
    auto fixed = makeStore(home.path());
    // A fixed store reports success but keeps its folder and stores no bookmark.
    EXPECT_EQ(fixed->chooseDirectory(downloads), std::nullopt);
    fixed->resetToDefault();
    EXPECT_EQ(fixed->directoryURL(), home.path());
    EXPECT_FALSE(defaults->contains(RecordingDestinationStore::kBookmarkKey));
}

TEST(RecordingDestinationDisplayPath, HomeIsShownAsTilde)
{
    const struct {
        std::string folder;
        std::string shown;
    } cases[] = {
        {"/home/a", "~"},
        {"/home/a/Downloads/Tovalune Recordings", "~/Downloads/Tovalune Recordings"},
        {"/home/ab/Music", "/home/ab/Music"},
        {"/media/disk/Recordings", "/media/disk/Recordings"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(RecordingDestinationStore::displayPath(testCase.folder, "/home/a"), testCase.shown);
}

TEST(PathFolderBookmarks, AnExistingFolderResolves)
{
    test::TempDir folder;
    PathFolderBookmarks bookmarks;
    const auto made = bookmarks.makeBookmark(folder.path());
    ASSERT_TRUE(std::holds_alternative<Bookmark>(made));
    const auto resolved = bookmarks.resolve(std::get<Bookmark>(made));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->folder, folder.path());
    EXPECT_FALSE(resolved->isStale);
    // Only existing absolute folders resolve. A missing path, a relative path and a plain file all
    // fail.
    EXPECT_FALSE(bookmarks.resolve(bytes((folder.path() / "missing").string())));
    EXPECT_FALSE(bookmarks.resolve(bytes("relative/path")));
    EXPECT_FALSE(bookmarks.resolve(bytes(folder.writeFile("file", "x").string())));
    EXPECT_TRUE(bookmarks.isWritable(folder.path()));
}

}  // namespace
}  // namespace tovalune
