/*
 * Ends the folder's access at most once. stopAccessing swaps the owed bookmarks out under the
 * mutex, so among repeated or concurrent calls, the destructor's included, only the first finds
 * them set.
 */
#include "recording/recording_destination_access.h"

#include <utility>

#include "recording/recording_folder_bookmarks.h"

namespace tovalune {

RecordingDestinationAccess::RecordingDestinationAccess(std::filesystem::path folder,
                                                       std::shared_ptr<RecordingFolderBookmarks> bookmarks)
    : folder_(std::move(folder)), owedTo_(std::move(bookmarks))
{
}

RecordingDestinationAccess::~RecordingDestinationAccess()
{
    stopAccessing();
}

void RecordingDestinationAccess::stopAccessing()
{
    std::shared_ptr<RecordingFolderBookmarks> owed;
    {
        std::lock_guard lock(mutex_);
        // Later calls find null here and do nothing.
        owed = std::exchange(owedTo_, nullptr);
    }
    // Outside the lock: the system call may take its time.
    if (owed)
        owed->stopAccessing(folder_);
}

}  // namespace tovalune
