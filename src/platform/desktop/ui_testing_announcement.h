#pragma once

// For UI tests launched with "-UITestingAnnounceNotifications": every notification shown
// is announced with a session-bus signal a test can wait for.

#include <QDBusConnection>

namespace tovalune::platform {

inline constexpr const char* kUITestingPath = "/io/quorvane/Sorrelkin";
inline constexpr const char* kUITestingInterface = "io.quorvane.Sorrelkin.uitesting";
inline constexpr const char* kNotificationPostedSignal = "notificationPosted";

// Sends the notificationPosted signal, without arguments.
void announceNotificationPosted(QDBusConnection connection);

} // namespace tovalune::platform
