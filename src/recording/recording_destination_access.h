#pragma once

// One use of the recordings folder: keeps the folder's access open until stopAccessing()
// or destruction, whichever comes first, and ends it exactly once. May be ended or
// destroyed on another thread than the one that opened it.

#include <filesystem>
#include <memory>
#include <mutex>

namespace tovalune {

class RecordingFolderBookmarks;

class RecordingDestinationAccess {
public:
    // `bookmarks` is where access is ended; null when nothing is owed.
    RecordingDestinationAccess(std::filesystem::path folder, std::shared_ptr<RecordingFolderBookmarks> bookmarks);
    ~RecordingDestinationAccess();

    RecordingDestinationAccess(const RecordingDestinationAccess&) = delete;
    RecordingDestinationAccess& operator=(const RecordingDestinationAccess&) = delete;

    const std::filesystem::path& url() const { return folder_; }
    // Ends the folder's access early; harmless when nothing is owed.
    void stopAccessing();

private:
    const std::filesystem::path folder_;
    std::mutex mutex_;
    // Set while the access is still owed.
    std::shared_ptr<RecordingFolderBookmarks> owedTo_;
};

}  // namespace tovalune
