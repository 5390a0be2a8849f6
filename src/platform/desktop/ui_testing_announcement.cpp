/*
 * Builds a session-bus signal on the UI-testing path and interface, with no arguments, and sends
 * it on the given connection without waiting for any reply.
 */
#include "platform/desktop/ui_testing_announcement.h"

#include <QDBusMessage>

namespace tovalune::platform {

void announceNotificationPosted(QDBusConnection connection)
{
    connection.send(QDBusMessage::createSignal(QString::fromLatin1(kUITestingPath),
                                               QString::fromLatin1(kUITestingInterface),
                                               QString::fromLatin1(kNotificationPostedSignal)));
}

} // namespace tovalune::platform
