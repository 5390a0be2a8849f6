/*
 * Keeps the info attached to each posted notification in a map keyed by the server's id, with a
 * deque of ids in insertion order so the oldest entry is dropped past the limit. remember, forget
 * and forgetAll keep both containers in step; acceptAction checks the sender, then looks the id
 * up.
 */
#include "platform/desktop/posted_notifications.h"

#include <algorithm>
#include <utility>

namespace tovalune::platform {

void PostedNotifications::remember(std::uint32_t id, NotificationUserInfo info)
{
    // Only the file name is dropped; the track identifier and flag are still kept.
    if (info.recordingFilename && !isPlainFileName(*info.recordingFilename))
        info.recordingFilename.reset();
    // Forgetting first removes a reused id's old place in order_, so it moves to the back instead
    // of appearing twice.
    forget(id);
    posted_.emplace(id, std::move(info));
    order_.push_back(id);
    // Example: remembering a 257th id evicts the earliest one from both containers.
    while (order_.size() > kMaximumRemembered) {
        posted_.erase(order_.front());
        order_.pop_front();
    }
}

void PostedNotifications::forget(std::uint32_t id)
{
    // An unknown id has nothing in order_, so the linear scan is skipped.
    if (posted_.erase(id) == 0)
        return;
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

void PostedNotifications::forgetAll()
{
    posted_.clear();
    order_.clear();
}

std::optional<NotificationUserInfo> PostedNotifications::userInfo(std::uint32_t id) const
{
    const auto found = posted_.find(id);
    if (found == posted_.end())
        return std::nullopt;
    return found->second;
}

std::optional<NotificationResponse> PostedNotifications::acceptAction(std::string_view sender,
                                                                      std::string_view serviceOwner,
                                                                      std::uint32_t id, std::string actionKey) const
{
    // An empty owner means no server holds the name, so no sender matches.
    if (serviceOwner.empty() || sender != serviceOwner)
        return std::nullopt;
    std::optional<NotificationUserInfo> info = userInfo(id);
    if (!info)
        return std::nullopt;
    // The activation token stays unset here.
    return NotificationResponse{std::move(actionKey), std::move(*info)};
}

} // namespace tovalune::platform
