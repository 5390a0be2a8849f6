/*
 * Keeps the recordings folder in directory_: the fixed folder when one is given, else the folder
 * the stored bookmark resolves to, else the default folder under Downloads. The constructor sets
 * fields without emitting anything. Later changes go through setDirectory and setAccessError,
 * which emit on every call, even when the value is unchanged. makeAccess resolves the bookmark
 * again on each use, may create the folder, checks that it is a writable directory, and publishes
 * any failure as accessError. chooseDirectory and resetToDefault replace or drop the bookmark and
 * write that change to the settings.
 */
#include "recording/recording_destination_store.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/settings/user_defaults.h"

namespace tovalune {

namespace {

// Only notWritable breaks out of the switch; the shared return after it also answers any value
// outside the four cases.
std::string_view describe(RecordingDestinationError::Case destinationCase)
{
    using Case = RecordingDestinationError::Case;
    switch (destinationCase) {
    case Case::bookmarkUnavailable:
        return "The selected recording folder is no longer available.";
    case Case::permissionDenied:
        return "Tovalune does not have permission to use the selected recording folder.";
    case Case::notDirectory:
        return "The selected recording location is not a folder.";
    case Case::notWritable:
        break;
    }
    return "The selected recording folder is not writable.";
}

std::filesystem::path homeFolder()
{
    return QDir::homePath().toStdString();
}

}  // namespace

RecordingDestinationError RecordingDestinationError::of(Case destinationCase)
{
    return RecordingDestinationError{destinationCase, std::string(describe(destinationCase))};
}

RecordingDestinationError RecordingDestinationError::system(std::string description)
{
    return RecordingDestinationError{std::nullopt, std::move(description)};
}

// Fields are set directly, not through the setters, so nothing is emitted during construction.
RecordingDestinationStore::RecordingDestinationStore(Options options, QObject* parent)
    : QObject(parent),
      fixedFolder_(std::move(options.fixedFolder)),
      defaults_(std::move(options.defaults)),
      bookmarks_(options.bookmarks ? std::move(options.bookmarks) : std::make_shared<PathFolderBookmarks>()),
      downloadsFolder_(std::move(options.downloadsFolder))
{
    if (fixedFolder_) {
        directory_ = *fixedFolder_;
        return;
    }
    const std::optional<RecordingFolderBookmarks::Bookmark> stored =
        defaults_ ? defaults_->dataValue(kBookmarkKey) : std::nullopt;
    if (!stored) {
        directory_ = defaultDirectoryURL();
        return;
    }
    const auto resolved = bookmarks_->resolve(*stored);
    // An unresolvable bookmark is removed from the settings so later launches do not repeat this
    // message; defaults_ is non-null here because the bookmark was read from it.
    if (!resolved) {
        directory_ = defaultDirectoryURL();
        accessError_ = std::string(kUnavailableAtLaunchMessage);
        defaults_->remove(kBookmarkKey);
        return;
    }
    directory_ = resolved->folder;
    bookmark_ = *stored;
    if (resolved->isStale)
        refreshStaleBookmark(resolved->folder);
}

RecordingDestinationStore::~RecordingDestinationStore() = default;

// Nothing is created here. Example: with home "/home/a", no override and no location from Qt, the
// result is "/home/a/Downloads/Tovalune Recordings".
std::filesystem::path RecordingDestinationStore::defaultDirectoryURL() const
{
    std::filesystem::path downloads;
    if (downloadsFolder_) {
        downloads = *downloadsFolder_;
    } else {
        const QString location = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        downloads = location.isEmpty() ? homeFolder() / "Downloads" : std::filesystem::path(location.toStdString());
    }
    return downloads / kDefaultFolderName;
}

RecordingDestinationStore::Opened RecordingDestinationStore::makeAccess(bool createDirectory)
{
    std::filesystem::path folder;
    bool startedAccess = false;
    if (fixedFolder_) {
        folder = *fixedFolder_;
    } else if (bookmark_) {
        // Resolved again on every call so that a folder which moved or vanished since launch is
        // caught when it is used; directory_ follows the result.
        const auto resolved = bookmarks_->resolve(*bookmark_);
        if (!resolved) {
            setAccessError(std::string(kUnresolvableMessage));
            return RecordingDestinationError::of(RecordingDestinationError::Case::bookmarkUnavailable);
        }
        setDirectory(resolved->folder);
        if (resolved->isStale)
            refreshStaleBookmark(resolved->folder);
        if (!bookmarks_->startAccessing(resolved->folder)) {
            setAccessError(std::string(kPermissionLostMessage));
            return RecordingDestinationError::of(RecordingDestinationError::Case::permissionDenied);
        }
        folder = resolved->folder;
        // Only this branch hands bookmarks_ to the access object; fixed and default folders get a
        // null pointer.
        startedAccess = true;
    } else {
        folder = defaultDirectoryURL();
    }

    auto access = std::make_unique<RecordingDestinationAccess>(folder, startedAccess ? bookmarks_ : nullptr);
    // Every later failure calls stopAccessing on the access object and publishes the error's own
    // text as accessError.
    const auto fail = [&](RecordingDestinationError error) -> Opened {
        access->stopAccessing();
        setAccessError(error.description);
        return error;
    };

    if (createDirectory) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return fail(RecordingDestinationError::system(error.message()));
    }
    struct stat status {};
    // stat follows symbolic links, so a link to a folder passes; without createDirectory a missing
    // folder fails here with the system's text.
    if (::stat(folder.c_str(), &status) != 0)
        return fail(RecordingDestinationError::system(std::generic_category().message(errno)));
    if (!S_ISDIR(status.st_mode))
        return fail(RecordingDestinationError::of(RecordingDestinationError::Case::notDirectory));
    if (!bookmarks_->isWritable(folder))
        return fail(RecordingDestinationError::of(RecordingDestinationError::Case::notWritable));
    setAccessError(std::nullopt);
    return access;
}

std::string RecordingDestinationStore::displayPath() const
{
    return displayPath(directory_.string(), homeFolder().string());
}

// With home "/home/a": "/home/a" gives "~", "/home/a/Music" gives "~/Music", and "/home/ab" is
// kept whole because the prefix must end in a slash.
std::string RecordingDestinationStore::displayPath(const std::string& folder, const std::string& home)
{
    if (folder == home)
        return "~";
    if (!home.empty() && folder.starts_with(home + "/"))
        return "~" + folder.substr(home.size());
    return folder;
}

std::optional<RecordingDestinationError> RecordingDestinationStore::chooseDirectory(const std::filesystem::path& folder)
{
    // A fixed folder ignores the choice and reports no error.
    if (fixedFolder_)
        return std::nullopt;
    std::error_code error;
    const bool isDirectory = std::filesystem::is_directory(folder, error);
    // A missing path is not a system error: is_directory gives false and the result is
    // notDirectory. Nothing changes before makeBookmark succeeds.
    if (error && error != std::errc::no_such_file_or_directory)
        return RecordingDestinationError::system(error.message());
    if (!isDirectory)
        return RecordingDestinationError::of(RecordingDestinationError::Case::notDirectory);
    auto made = bookmarks_->makeBookmark(folder);
    if (const auto* failure = std::get_if<std::string>(&made))
        return RecordingDestinationError::system(*failure);
    bookmark_ = std::get<RecordingFolderBookmarks::Bookmark>(std::move(made));
    setDirectory(folder);
    setAccessError(std::nullopt);
    if (defaults_)
        defaults_->set(kBookmarkKey, *bookmark_);
    return std::nullopt;
}

// The default folder is published even if it does not exist yet; makeAccess creates it when asked.
void RecordingDestinationStore::resetToDefault()
{
    if (fixedFolder_)
        return;
    bookmark_.reset();
    setDirectory(defaultDirectoryURL());
    setAccessError(std::nullopt);
    if (defaults_)
        defaults_->remove(kBookmarkKey);
}

void RecordingDestinationStore::setDirectory(std::filesystem::path folder)
{
    directory_ = std::move(folder);
    Q_EMIT directoryURLChanged(directory_);
}

void RecordingDestinationStore::setAccessError(std::optional<std::string> error)
{
    accessError_ = std::move(error);
    Q_EMIT accessErrorChanged(accessError_);
}

void RecordingDestinationStore::refreshStaleBookmark(const std::filesystem::path& folder)
{
    auto made = bookmarks_->makeBookmark(folder);
    auto* refreshed = std::get_if<RecordingFolderBookmarks::Bookmark>(&made);
    if (refreshed == nullptr)
        return;  // the old bookmark stays in use
    bookmark_ = std::move(*refreshed);
    if (defaults_)
        defaults_->set(kBookmarkKey, *bookmark_);
}

}  // namespace tovalune
