#pragma once

// Tells when the computer is about to sleep and when it woke, from logind's PrepareForSleep
// signal on the system bus. Only the owner of org.freedesktop.login1 is heard: the same
// signal from any other connection is ignored. Main thread only.

#include <QDBusConnection>
#include <QObject>

namespace tovalune::platform {

class LogindSleepWatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";

    // Without a system bus nothing is ever reported.
    explicit LogindSleepWatcher(QDBusConnection systemBus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~LogindSleepWatcher() override;

    bool isWatching() const { return isWatching_; }

Q_SIGNALS:
    void aboutToSleep();
    void didWake();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection connection_;
    bool isWatching_ = false;
};

} // namespace tovalune::platform
