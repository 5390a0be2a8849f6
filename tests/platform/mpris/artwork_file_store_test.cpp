#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/folder_lock.h"
#include "platform/mpris/artwork_file_store.h"
#include "support/qt_gui_application.h"
#include "support/temp_dir.h"

namespace tovalune::platform {
namespace {

TEST(ArtworkFileStore, ParentIsNeverRelative)
{
    const test::TempDir runtime("tovalune-runtime");
    const std::string runtimePath = runtime.path().string();
    struct Case {
        const char* runtimeFolder;
        std::string cacheLocation;
        std::filesystem::path parent;
    };
    const Case cases[] = {
        {runtimePath.c_str(), "/home/u/.cache", runtime.path()},
        {nullptr, "/home/u/.cache", "/home/u/.cache/Tovalune"},
        {"", "/home/u/.cache", "/home/u/.cache/Tovalune"},
        {"/no/such/runtime/folder", "/home/u/.cache", "/home/u/.cache/Tovalune"},
        {".", "/home/u/.cache", "/home/u/.cache/Tovalune"},
        {nullptr, "", "/tmp"},
        {"", "relative/cache", "/tmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArtworkFileStore::parentFrom(c.runtimeFolder, c.cacheLocation), c.parent)
            << (c.runtimeFolder ? c.runtimeFolder : "(unset)") << " / " << c.cacheLocation;
    }
}

// The last choice of parent, like /tmp, is open to everyone: the store's own folder in it is
// still the user's alone, and goes with the store. A parent of the test's own, so that no
// store sweeps the system's temporary folder while other tests keep folders there.
TEST(ArtworkFileStore, FolderUnderAParentOpenToEveryoneIsPrivate)
{
    test::QtGuiApplication::start();
    const test::TempDir parent("artwork-store-test");
    std::filesystem::permissions(parent.path(), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    std::filesystem::path folder;
    {
        ArtworkFileStore store(parent.path());
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto file = store.write(image);
        ASSERT_TRUE(file.has_value());
        ASSERT_TRUE(store.folder().has_value());
        folder = *store.folder();
        EXPECT_EQ(folder.parent_path(), parent.path());
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700U);
        EXPECT_TRUE(std::filesystem::is_regular_file(*file));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    test::QtGuiApplication::stop();
}

// The desktop reads the file with any PNG decoder: every pixel comes back as drawn,
// transparency included, and no partial file is left beside it.
TEST(ArtworkFileStore, WritesAPngThatDecodesToThePicture)
{
    test::QtGuiApplication::start();
    const test::TempDir parent("artwork-store-test");
    ArtworkFileStore store(parent.path());
    QImage picture(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 6, y * 11, (x * y) % 256, x % 2 == 0 ? 255 : 0));
    }
    const auto file = store.write(picture);
    ASSERT_TRUE(file.has_value());
    QImage decoded;
    ASSERT_TRUE(decoded.load(QString::fromStdString(file->string()), "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(*store.folder()))
        files.push_back(item.path());
    EXPECT_EQ(files, std::vector<std::filesystem::path>{*file});
    test::QtGuiApplication::stop();
}

// A crash leaves the store's folder behind; the next run's store removes it, and only such
// folders: never the folder of a store still running (here or in another instance), a link,
// another user's folder or anything named otherwise.
TEST(ArtworkFileStore, FoldersOfEarlierRunsAreRemovedAndOnlyThose)
{
    test::QtGuiApplication::start();
    const test::TempDir parent("artwork-store-test");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ArtworkFileStore running(parent.path());
    ASSERT_TRUE(running.write(image).has_value());

    // What crashed runs leave: a folder with its last picture and a half-written one.
    const std::filesystem::path crashed =
        parent.writeFile("tovalune-artwork-aB3xY9/artwork-4.png", "png").parent_path();
    parent.writeFile("tovalune-artwork-Zz0000/artwork-1.png.part", "pn");
    // Another instance's folder, locked for as long as it runs.
    const std::filesystem::path otherInstance =
        parent.writeFile("tovalune-artwork-Other1/artwork-1.png", "png").parent_path();
    const FolderLock otherInstanceLock = FolderLock::tryLock(otherInstance);
    ASSERT_EQ(otherInstanceLock.state(), FolderLock::State::held);
    // Not ours to remove.
    const std::filesystem::path elsewhere = parent.writeFile("elsewhere/keep.png", "png").parent_path();
    std::filesystem::create_directory_symlink(elsewhere, parent.file("tovalune-artwork-Link01"));
    parent.writeFile("tovalune-artwork-File01", "a file");
    parent.writeFile("tovalune-artwork-long-name/keep.png", "png");
    parent.writeFile("tovalune-artwork-ab.d01/keep.png", "png");
    const bool canGiveAway = ::geteuid() == 0;
    if (canGiveAway) {
        const std::filesystem::path foreign =
            parent.writeFile("tovalune-artwork-Frgn01/keep.png", "png").parent_path();
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }

    ArtworkFileStore next(parent.path());

    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(parent.path()))
        left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"elsewhere",
                                         running.folder()->filename().string(),
                                         "tovalune-artwork-File01",
                                         "tovalune-artwork-Link01",
                                         "tovalune-artwork-Other1",
                                         "tovalune-artwork-ab.d01",
                                         "tovalune-artwork-long-name"};
    if (canGiveAway)
        expected.emplace_back("tovalune-artwork-Frgn01");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_FALSE(std::filesystem::exists(crashed));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "keep.png")) << "nothing is removed through a link";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*running.folder()), {}), 1)
        << "the running store's picture stays";
    test::QtGuiApplication::stop();
}

}  // namespace
}  // namespace tovalune::platform
