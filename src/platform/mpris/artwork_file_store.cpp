#include "platform/mpris/artwork_file_store.h"

#include "library/log/app_log.h"
#include "platform/files/private_folders.h"
#include "platform/mpris/fast_png.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace tovalune::platform {

namespace {

constexpr const char* kFolderTemplate = "tovalune-artwork-XXXXXX";
// Below the cache folder, named after the program like its other caches.
constexpr const char* kCacheSubfolder = "Tovalune";
constexpr const char* kSharedTemporaryFolder = "/tmp";

void logFailure(std::string_view what, std::string_view detail)
{
    AppLog::Category::general().log(AppLog::Level::warning, [&] {
        return std::string(what) + ": " + std::string(detail);
    });
}

} // namespace

ArtworkFileStore::ArtworkFileStore(std::filesystem::path parent) : parent_(std::move(parent)) {}

ArtworkFileStore::~ArtworkFileStore()
{
    if (!folder_)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(*folder_, ignored);
}

std::filesystem::path ArtworkFileStore::defaultParent()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return parentFrom(std::getenv("XDG_RUNTIME_DIR"), cache.toStdString());
}

std::filesystem::path ArtworkFileStore::parentFrom(const char* runtimeFolder, const std::string& cacheLocation)
{
    if (runtimeFolder != nullptr && *runtimeFolder != '\0') {
        const std::filesystem::path candidate(runtimeFolder);
        std::error_code error;
        if (candidate.is_absolute() && std::filesystem::is_directory(candidate, error))
            return candidate;
    }
    if (const std::filesystem::path cache(cacheLocation); cache.is_absolute())
        return cache / kCacheSubfolder;
    // Never a folder relative to wherever the program was started; mkdtemp makes the
    // store's folder in here private all the same.
    return kSharedTemporaryFolder;
}

std::optional<std::filesystem::path> ArtworkFileStore::write(const QImage& image)
{
    if (image.isNull() || !ensureFolder())
        return std::nullopt;
    const std::filesystem::path file = *folder_ / ("artwork-" + std::to_string(nextNumber_++) + ".png");
    const std::optional<QByteArray> png = fastPng(image);
    if (!png) {
        logFailure("now playing artwork not written", "the picture could not be encoded");
        return std::nullopt;
    }
    // Written under a temporary name and renamed, so the desktop never reads half a file;
    // not synced to disk, since the file is gone after this run anyway.
    const std::filesystem::path partial = file.string() + ".part";
    QFile output(QString::fromStdString(partial.string()));
    const bool written = output.open(QIODevice::WriteOnly) && output.write(*png) == png->size() && output.flush();
    output.close();
    std::error_code renameError;
    if (written)
        std::filesystem::rename(partial, file, renameError);
    if (!written || renameError) {
        logFailure("now playing artwork not written",
                   written ? renameError.message() : output.errorString().toStdString());
        remove(partial);
        return std::nullopt;
    }
    return file;
}

void ArtworkFileStore::remove(const std::filesystem::path& file)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

bool ArtworkFileStore::ensureFolder()
{
    if (folder_)
        return true;
    // A failure shows in mkdtemp's.
    createPrivateFolders(parent_);
    std::string pattern = (parent_ / kFolderTemplate).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes a fresh directory with mode 0700, so nothing can be planted in it.
    if (::mkdtemp(buffer.data()) == nullptr) {
        logFailure("now playing artwork folder not created", std::system_category().message(errno));
        return false;
    }
    folder_ = std::filesystem::path(buffer.data());
    return true;
}

} // namespace tovalune::platform
