#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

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

TEST(ArtworkFileStore, FolderUnderTheSharedTemporaryFolderIsPrivate)
{
    test::QtGuiApplication::start();
    std::filesystem::path folder;
    {
        ArtworkFileStore store(ArtworkFileStore::parentFrom(nullptr, ""));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto file = store.write(image);
        ASSERT_TRUE(file.has_value());
        ASSERT_TRUE(store.folder().has_value());
        folder = *store.folder();
        EXPECT_EQ(folder.parent_path(), "/tmp");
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
    const test::TempDir parent("tovalune-artwork");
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

}  // namespace
}  // namespace tovalune::platform
