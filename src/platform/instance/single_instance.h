#pragma once

// One running instance per user session: the first start owns a well-known name on the
// session bus and answers requests on it; a later start finds the name taken, asks the
// owner to show something (its menu) and ends. Main thread only.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/instance/instance_request.h"

namespace tovalune::platform {

inline constexpr std::string_view kInstanceServiceName = "io.quorvane.Sorrelkin";
inline constexpr std::string_view kInstanceObjectPath = "/io/quorvane/Sorrelkin";
inline constexpr std::string_view kInstanceInterface = "io.quorvane.Sorrelkin.Instance";
// The one method: Show(s what), `what` being an instance request's name.
inline constexpr std::string_view kInstanceShowMethod = "Show";

class SingleInstance final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.quorvane.Sorrelkin.Instance")

public:
    enum class Claim {
        owned,
        // Another process owns the name: ask it with askRunningInstance() and end.
        heldByAnother,
        // No session bus, or the bus refused: the program runs without the guard.
        unavailable,
    };

    struct Options {
        QString serviceName = QString::fromLatin1(kInstanceServiceName.data(), kInstanceServiceName.size());
        // Takes the name over from an owner that is still quitting (a relaunch whose wait
        // for the previous instance ran out); every owner allows that.
        bool replacesPreviousOwner = false;
    };

    using RequestHandler = std::function<void(InstanceRequest)>;

    // Tries to own the name at once; see claim().
    SingleInstance(QDBusConnection connection, Options options);
    // Releases the name.
    ~SingleInstance() override;

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Claim claim() const { return claim_; }
    // Why the claim is `unavailable`; empty otherwise.
    const std::string& problem() const { return problem_; }

    // Requests that arrive while no handler is set are answered and dropped.
    void setRequestHandler(RequestHandler handler) { handler_ = std::move(handler); }

public Q_SLOTS:
    // Only processes of this user may ask; any other name than a request's is refused.
    Q_SCRIPTABLE void Show(const QString& what);

private:
    bool isCallerThisUser() const;

    QDBusConnection connection_;
    QString serviceName_;
    Claim claim_ = Claim::unavailable;
    std::string problem_;
    RequestHandler handler_;
};

// Asks the owner of `serviceName` to show `request` and waits for its answer (running the
// event loop meanwhile). None on success, else the error. The owner may still be launching
// (a first start after a GStreamer update rebuilds its plugin registry first, which takes
// well over ten seconds on a slow or busy machine), so the wait is long.
std::optional<std::string> askRunningInstance(
    QDBusConnection connection, InstanceRequest request,
    const QString& serviceName = QString::fromLatin1(kInstanceServiceName.data(), kInstanceServiceName.size()),
    std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace tovalune::platform
