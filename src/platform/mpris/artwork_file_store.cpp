#include "platform/mpris/artwork_file_store.h"

#include "library/log/app_log.h"
#include "platform/files/private_folders.h"
#include "platform/mpris/fast_png.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tovalune::platform {

namespace {

constexpr std::string_view kFolderPrefix = "tovalune-artwork-";
constexpr const char* kFolderTemplate = "tovalune-artwork-XXXXXX";
// mkdtemp's replacement for the X's.
constexpr std::size_t kFolderSuffixLength = 6;
// A folder a sweeper of another store took between mkdtemp and our lock is left to it.
constexpr int kFolderAttempts = 3;
// Below the cache folder, named after the program like its other caches.
constexpr const char* kCacheSubfolder = "Tovalune";
constexpr const char* kSharedTemporaryFolder = "/tmp";

void logFailure(std::string_view what, std::string_view detail)
{
    AppLog::Category::general().log(AppLog::Level::warning, [&] {
        return std::string(what) + ": " + std::string(detail);
    });
}

bool isFolderName(const std::string& name)
{
    if (name.size() != kFolderPrefix.size() + kFolderSuffixLength || !name.starts_with(kFolderPrefix))
        return false;
    for (const char character : std::string_view(name).substr(kFolderPrefix.size())) {
        const bool allowed = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                             (character >= '0' && character <= '9');
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

ArtworkFileStore::ArtworkFileStore(std::filesystem::path parent) : parent_(std::move(parent))
{
    removeAbandonedFolders(parent_);
}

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

void ArtworkFileStore::removeAbandonedFolders(const std::filesystem::path& parent)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(parent, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!isFolderName(entry->path().filename().string()))
            continue;
        // Held: a running store's. The lock opens the folder itself, never a link, and is kept
        // while the folder goes, so no store can take it meanwhile.
        const FolderLock lock = FolderLock::tryLock(entry->path());
        if (lock.state() != FolderLock::State::held || lock.owner() != ::geteuid())
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry->path(), ignored);
    }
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
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        std::string pattern = (parent_ / kFolderTemplate).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkdtemp makes a fresh directory with mode 0700, so nothing can be planted in it.
        if (::mkdtemp(buffer.data()) == nullptr) {
            logFailure("now playing artwork folder not created", std::system_category().message(errno));
            return false;
        }
        const std::filesystem::path made(buffer.data());
        FolderLock lock = FolderLock::tryLock(made);
        if (lock.state() == FolderLock::State::held && lock.stillNames(made)) {
            folder_ = made;
            folderLock_ = std::move(lock);
            return true;
        }
        // A file system without locks: the folder serves all the same, only unguarded.
        std::error_code error;
        if (lock.state() == FolderLock::State::unavailable && std::filesystem::is_directory(made, error) &&
            !std::filesystem::is_symlink(made, error)) {
            folder_ = made;
            return true;
        }
    }
    logFailure("now playing artwork folder not created", "it was removed as soon as it was made");
    return false;
}

} // namespace tovalune::platform
