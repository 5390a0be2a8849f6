/*
 * Claims a well-known session-bus name for this user's first instance and answers the Show call on
 * it, and from a later start asks the owner to show something. The constructor registers the
 * object before the name, so a caller that finds the name can be answered, and withdraws the
 * object whenever the name is not obtained. Show checks the caller's user id, parses the request
 * name and hands it to the handler. askRunningInstance sends Show and keeps the event loop running
 * while it waits.
 */
#include "platform/instance/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

#include <utility>

namespace tovalune::platform {
namespace {

// The length is passed explicitly, so a view needs no terminating null.
QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

SingleInstance::SingleInstance(QDBusConnection connection, Options options)
    : connection_(std::move(connection)), serviceName_(std::move(options.serviceName))
{
    // Without a connection there is no interface, and the claim stays unavailable.
    QDBusConnectionInterface* bus = connection_.isConnected() ? connection_.interface() : nullptr;
    if (bus == nullptr) {
        problem_ = "no session bus";
        return;
    }
    // The object goes up first, so a start that finds the name can be answered at once.
    if (!connection_.registerObject(latin1(kInstanceObjectPath), this, QDBusConnection::ExportScriptableSlots)) {
        problem_ = "the instance object could not be registered";
        return;
    }
    // DontQueueService refuses a held name instead of queueing for it. AllowReplacement lets a
    // later start with replacesPreviousOwner take the name over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
        serviceName_,
        options.replacesPreviousOwner ? QDBusConnectionInterface::ReplaceExistingService
                                      : QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::AllowReplacement);
    // An invalid reply keeps the claim unavailable and falls through to withdrawing the object.
    if (!reply.isValid()) {
        problem_ = reply.error().message().toStdString();
    } else if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        claim_ = Claim::owned;
        return;
    } else {
        claim_ = Claim::heldByAnother;
    }
    // The object is withdrawn so that a process without the name answers nothing.
    connection_.unregisterObject(latin1(kInstanceObjectPath));
}

SingleInstance::~SingleInstance()
{
    // Only an owner releases the name. Only the owner got past the interface check in the
    // constructor.
    if (claim_ != Claim::owned)
        return;
    connection_.unregisterObject(latin1(kInstanceObjectPath));
    connection_.interface()->unregisterService(serviceName_);
}

void SingleInstance::Show(const QString& what)
{
    // Other users are refused before their text is parsed.
    if (!isCallerThisUser()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only this user's processes may ask"));
        return;
    }
    const std::optional<InstanceRequest> request = parseInstanceRequest(what.toStdString());
    if (!request) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("nothing to show by that name"));
        return;
    }
    // Without a handler the call still gets an empty reply.
    if (handler_)
        handler_(*request);
}

bool SingleInstance::isCallerThisUser() const
{
    // A direct C++ call has no bus message and is refused.
    if (!calledFromDBus())
        return false;
    // A failed uid lookup counts as another user.
    const QDBusReply<uint> uid = connection_.interface()->serviceUid(message().service());
    return uid.isValid() && uid.value() == ::getuid();
}

std::optional<std::string> askRunningInstance(QDBusConnection connection, InstanceRequest request,
                                              const QString& serviceName, std::chrono::milliseconds timeout)
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, latin1(kInstanceObjectPath),
                                                       latin1(kInstanceInterface), latin1(kInstanceShowMethod));
    call << latin1(instanceRequestName(request));
    // The event loop runs while waiting, so an owner on this very thread can answer too.
    const QDBusMessage reply = connection.call(call, QDBus::BlockWithGui, static_cast<int>(timeout.count()));
    // An error reply or a timeout becomes "name: message".
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
}

}  // namespace tovalune::platform
