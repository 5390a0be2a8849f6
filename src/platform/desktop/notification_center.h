#pragma once

// Where the program's desktop notifications go: the categories that give them their
// buttons, the (always granted) permission to show them, and the requests themselves.
// The program uses the freedesktop server; tests use a recording fake. Main thread only.

#include "platform/desktop/notification_response.h"

#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovalune::platform {

struct NotificationAction {
    std::string identifier;
    std::string title;
    // Choosing it brings the program to the front (the server's activation token is passed on).
    bool foreground = false;

    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

struct NotificationCategory {
    std::string identifier;
    // In the order the buttons are shown.
    std::vector<NotificationAction> actions;

    friend bool operator==(const NotificationCategory&, const NotificationCategory&) = default;
};

struct NotificationRequest {
    // A request with the identifier of an earlier one replaces that notification.
    std::string identifier;
    std::string title;
    // Plain text; the center escapes it where the server reads markup.
    std::string body;
    // None: no buttons.
    std::optional<std::string> categoryIdentifier;
    // Kept in this process for the response; never sent to the server.
    NotificationUserInfo userInfo;
    // Shown with the notification; small already (the center does not scale it).
    std::optional<QImage> image;
};

class NotificationCenter {
public:
    // The error's description; none when the request was shown.
    using AddCompletion = std::function<void(const std::optional<std::string>& error)>;
    using AuthorizationCompletion = std::function<void(bool granted, const std::optional<std::string>& error)>;

    virtual ~NotificationCenter() = default;

    // Replaces every category set before.
    virtual void setNotificationCategories(std::vector<NotificationCategory> categories) = 0;
    virtual const std::vector<NotificationCategory>& notificationCategories() const = 0;
    // Alerts only: no sound, no badge.
    virtual void requestAuthorization(AuthorizationCompletion completion) = 0;
    // `completion` runs on the main thread, never inside this call.
    virtual void add(NotificationRequest request, AddCompletion completion) = 0;
};

} // namespace tovalune::platform
