#pragma once

// The user's answer to one of the program's desktop notifications: the action chosen and
// what the program attached to the notification when it posted it. The attachment stays in
// this process; the notification server only ever sees the notification's texts.

#include <optional>
#include <string>
#include <string_view>

namespace tovalune::platform {

// The action of a click on the notification's body (the freedesktop "default" action key).
inline constexpr std::string_view kDefaultNotificationActionIdentifier = "default";

struct NotificationUserInfo {
    // The history entry of a song notification (its notification identifier).
    std::optional<std::string> trackIdentifier{};
    // The saved file of a recording notification: one plain file name, never a path.
    std::optional<std::string> recordingFilename{};
    bool isRecordingNotification = false;

    friend bool operator==(const NotificationUserInfo&, const NotificationUserInfo&) = default;
};

struct NotificationResponse {
    std::string actionIdentifier{};
    NotificationUserInfo userInfo{};
    // The server's token for bringing a window to the front, when it sent one for this action.
    std::optional<std::string> activationToken{};

    friend bool operator==(const NotificationResponse&, const NotificationResponse&) = default;
};

// One path component that names an entry inside a folder: not empty, no "/", no NUL, and
// neither "." nor "..".
bool isPlainFileName(std::string_view name);

} // namespace tovalune::platform
