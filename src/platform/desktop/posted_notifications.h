#pragma once

// The notifications this process has posted and not yet seen closed, by the id the
// notification server gave each, with what was attached to it. An action is answered only
// when it comes from the server that owns the notification service's name and names one of
// these ids; anything else on the bus is ignored. Main thread only.

#include "platform/desktop/notification_response.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune::platform {

class PostedNotifications {
public:
    // Servers close notifications they drop, but not every server says so; beyond this many
    // open notifications the oldest are forgotten, which is far more than a listener keeps.
    static constexpr std::size_t kMaximumRemembered = 256;

    // Keeps `info` for the notification numbered `id`, replacing what an earlier one of that
    // number held. A recording file name that is not one plain file name is dropped.
    void remember(std::uint32_t id, NotificationUserInfo info);
    void forget(std::uint32_t id);
    // The server went away: its numbers mean nothing any more.
    void forgetAll();

    std::optional<NotificationUserInfo> userInfo(std::uint32_t id) const;
    std::size_t count() const { return posted_.size(); }

    // The response to the server's ActionInvoked(`id`, `actionKey`), or none when the signal
    // came from a connection (`sender`, a unique bus name) other than the current owner of the
    // service's name (`serviceOwner`, empty when none), or names no notification of ours.
    std::optional<NotificationResponse> acceptAction(std::string_view sender, std::string_view serviceOwner,
                                                     std::uint32_t id, std::string actionKey) const;

private:
    std::map<std::uint32_t, NotificationUserInfo> posted_;
    // Ids in the order they were remembered.
    std::deque<std::uint32_t> order_;
};

} // namespace tovalune::platform
