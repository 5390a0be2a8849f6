/*
 * Checks folder permissions under the usual 022 umask. createPrivateFolders makes each missing
 * level 0700, leaves existing levels alone and reports failures as error codes. Each part of the
 * program that may create a base directory under a parent that does not exist yet must leave the
 * parent, the base and its own folder at 0700: the object store, the atomic settings write, the
 * autostart entry, the artwork store and cache preparation. modeOf reads modes with lstat, so a
 * link is reported as itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/xdg_autostart_login_item.h"
#include "platform/files/private_folders.h"
#include "platform/mpris/artwork_file_store.h"
#include "platform/settings/atomic_file_write.h"
#include "platform/store/object_store.h"
#include "platform/store/toy_schema.h"
#include "support/qt_gui_application.h"
#include "support/temp_dir.h"

namespace tovalune::platform {
namespace {

// The usual umask, which leaves new folders open to everyone unless asked otherwise.
class UsualUmask {
public:
    // umask() returns the previous mask, which is kept for the destructor. Under 022 a plain mkdir
    // would give 0755, so a 0700 result shows the mode was set on purpose.
    UsualUmask() : saved_(::umask(022)) {}
    ~UsualUmask() { ::umask(saved_); }

private:
    mode_t saved_;
};

// In octal, as people read modes; "missing" when nothing is there.
std::string modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return "missing";
    char text[8];
    // Keeps the permission bits plus setuid, setgid and sticky. For example, st_mode 040700 prints
    // as "0700".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

TEST(PrivateFolders, MissingLevelsAreMadePrivateAndExistingOnesKeepTheirMode)
{
    const UsualUmask umask;
    const tovalune::test::TempDir root;
    const std::filesystem::path open = root.file("open");
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0755);

    // A falsy error code means success. The trailing empty part makes the path end in a separator,
    // which still works.
    EXPECT_FALSE(createPrivateFolders(open / "data" / "Tovalune" / ""));
    EXPECT_EQ(modeOf(open), "0755") << "a folder that was there is not ours to change";
    EXPECT_EQ(modeOf(open / "data"), "0700");
    EXPECT_EQ(modeOf(open / "data" / "Tovalune"), "0700");
    EXPECT_FALSE(createPrivateFolders(open / "data")) << "nothing left to make is no failure";

    std::filesystem::create_directory_symlink(open / "data", root.file("link"));
    // A symlink to a folder is accepted, and its target's mode stays as it was.
    EXPECT_FALSE(createPrivateFolders(root.file("link"))) << "a link to a folder is a folder";
    EXPECT_EQ(modeOf(open / "data"), "0700");

    root.writeFile("file", "");
    // A regular file in the path's place gives not_a_directory, and any path below a file fails as
    // well.
    EXPECT_EQ(createPrivateFolders(root.file("file")), std::errc::not_a_directory);
    EXPECT_TRUE(createPrivateFolders(root.file("file/below")));
}

// Every part of the program that may be first to make a base directory (a fresh account, or
// XDG_*_HOME naming a folder that does not exist yet) makes it, and its own folder in it, 0700.
TEST(PrivateFolders, BaseDirectoriesTheProgramMakesArePrivate)
{
    tovalune::test::QtGuiApplication::start();
    const UsualUmask umask;
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& base)> makeUnder;
        std::vector<std::string> madeFolders;
    };
    const std::vector<Case> cases = {
        {"history store in the data folder",
         [](const std::filesystem::path& base) {
             EXPECT_TRUE(ObjectStore::openFile(base / "Tovalune" / "library.sqlite", test::toySchema()).ok());
         },
         {"Tovalune"}},
        {"settings in the config folder",
         [](const std::filesystem::path& base) {
             EXPECT_EQ(writeFileAtomically(base / "Tovalune" / "settings.json", "{}"), std::nullopt);
         },
         {"Tovalune"}},
        {"login item in the config folder",
         [](const std::filesystem::path& base) {
             XdgAutostartLoginItem item(base / "autostart" / "io.quorvane.Sorrelkin.desktop", "/usr/bin/tovalune");
             EXPECT_EQ(item.registerItem(), std::nullopt);
         },
         {"autostart"}},
        {"now playing artwork in the cache folder",
         [](const std::filesystem::path& base) {
             ArtworkFileStore store(base / "Tovalune");
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::red);
             EXPECT_TRUE(store.write(image).has_value());
         },
         {"Tovalune"}},
        {"the cache folder at the program's start",
         [](const std::filesystem::path& base) {
             // The value is copied before setenv(), because setenv() may invalidate the pointer
             // getenv() returned.
             const char* saved = std::getenv("XDG_CACHE_HOME");
             const std::string restore = saved != nullptr ? saved : "";
             ::setenv("XDG_CACHE_HOME", base.c_str(), 1);
             prepareUserCacheFolder();
             if (saved != nullptr)
                 ::setenv("XDG_CACHE_HOME", restore.c_str(), 1);
             else
                 ::unsetenv("XDG_CACHE_HOME");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tovalune::test::TempDir root;
        const std::filesystem::path base = root.file("home/base");
        c.makeUnder(base);
        // "home" did not exist either, so the level above the base must also have been made
        // private.
        EXPECT_EQ(modeOf(root.file("home")), "0700");
        EXPECT_EQ(modeOf(base), "0700");
        for (const std::string& folder : c.madeFolders)
            EXPECT_EQ(modeOf(base / folder), "0700") << folder;
    }
}

} // namespace
} // namespace tovalune::platform
