/*
 * Listens for logind's PrepareForSleep on the system bus and re-emits true as aboutToSleep and
 * false as didWake.
 */
#include "platform/desktop/logind_sleep_watcher.h"

#include <utility>

namespace tovalune::platform {

LogindSleepWatcher::LogindSleepWatcher(QDBusConnection systemBus, QObject* parent)
    : QObject(parent), connection_(std::move(systemBus))
{
    // Subscribing by the well-known name makes the bus deliver only what its owner sends.
    isWatching_ = connection_.isConnected() &&
                  connection_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                      QString::fromLatin1(kInterface), QStringLiteral("PrepareForSleep"), this,
                                      SLOT(prepareForSleep(bool)));
}

LogindSleepWatcher::~LogindSleepWatcher()
{
    // Disconnects only what the constructor managed to connect.
    if (isWatching_) {
        connection_.disconnect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                               QString::fromLatin1(kInterface), QStringLiteral("PrepareForSleep"), this,
                               SLOT(prepareForSleep(bool)));
    }
}

void LogindSleepWatcher::prepareForSleep(bool sleeping)
{
    if (sleeping)
        Q_EMIT aboutToSleep();
    else
        Q_EMIT didWake();
}

} // namespace tovalune::platform
