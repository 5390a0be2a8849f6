#pragma once

// The recordings folder: a folder the user chose (remembered as a bookmark under
// "RecordingDestinationBookmark") or the default "Tovalune Recordings" inside Downloads,
// and the opening of it for one use. Its folder and its latest access problem are
// published for the settings window. Main thread only; the access objects it hands out
// may be ended on any thread.

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "recording/recording_destination_access.h"
#include "recording/recording_folder_bookmarks.h"

namespace tovalune::platform {
class UserDefaults;
}

namespace tovalune {

// Why the folder could not be used: one of the store's own cases, or the file system's
// error (no case) with the system's text.
struct RecordingDestinationError {
    enum class Case { bookmarkUnavailable, permissionDenied, notDirectory, notWritable };

    std::optional<Case> destinationCase;
    std::string description;

    static RecordingDestinationError of(Case destinationCase);
    static RecordingDestinationError system(std::string description);
    friend bool operator==(const RecordingDestinationError&, const RecordingDestinationError&) = default;
};

class RecordingDestinationStore : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Set: recordings always go there; nothing is read, written or removed.
        std::optional<std::filesystem::path> fixedFolder;
        // Where the bookmark is kept; must be set.
        std::shared_ptr<platform::UserDefaults> defaults;
        // Null: PathFolderBookmarks.
        std::shared_ptr<RecordingFolderBookmarks> bookmarks;
        // Replaces the Downloads folder as the parent of the default folder (tests).
        std::optional<std::filesystem::path> downloadsFolder;
    };

    using Opened = std::variant<std::unique_ptr<RecordingDestinationAccess>, RecordingDestinationError>;

    static constexpr std::string_view kBookmarkKey = "RecordingDestinationBookmark";
    static constexpr std::string_view kDefaultFolderName = "Tovalune Recordings";
    static constexpr std::string_view kUnavailableAtLaunchMessage =
        "The previously selected recording folder is no longer available. The default folder will be used.";
    static constexpr std::string_view kUnresolvableMessage =
        "The selected recording folder can no longer be accessed. Choose it again in Settings.";
    static constexpr std::string_view kPermissionLostMessage =
        "Tovalune no longer has permission to use the selected recording folder. Choose it again in Settings.";

    explicit RecordingDestinationStore(Options options, QObject* parent = nullptr);
    ~RecordingDestinationStore() override;

    const std::filesystem::path& directoryURL() const { return directory_; }
    const std::optional<std::string>& accessError() const { return accessError_; }
    const std::optional<RecordingFolderBookmarks::Bookmark>& bookmarkData() const { return bookmark_; }

    // Opens the folder for one use, creating it (and its parents) when asked.
    Opened makeAccess(bool createDirectory);
    // The folder with the home folder written as "~".
    std::string displayPath() const;
    // Makes a folder the user picked the recordings folder; an error leaves everything as it was.
    std::optional<RecordingDestinationError> chooseDirectory(const std::filesystem::path& folder);
    void resetToDefault();

    // "Downloads/Tovalune Recordings" of the user.
    std::filesystem::path defaultDirectoryURL() const;
    // `folder` as displayPath() shows it for the home folder `home`.
    static std::string displayPath(const std::string& folder, const std::string& home);

Q_SIGNALS:
    void directoryURLChanged(const std::filesystem::path& folder);
    void accessErrorChanged(const std::optional<std::string>& error);

private:
    void setDirectory(std::filesystem::path folder);
    void setAccessError(std::optional<std::string> error);
    void refreshStaleBookmark(const std::filesystem::path& folder);

    const std::optional<std::filesystem::path> fixedFolder_;
    const std::shared_ptr<platform::UserDefaults> defaults_;
    const std::shared_ptr<RecordingFolderBookmarks> bookmarks_;
    const std::optional<std::filesystem::path> downloadsFolder_;
    std::filesystem::path directory_;
    std::optional<std::string> accessError_;
    std::optional<RecordingFolderBookmarks::Bookmark> bookmark_;
};

}  // namespace tovalune
