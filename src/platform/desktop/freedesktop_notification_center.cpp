/*
 * Shows notifications through the org.freedesktop.Notifications server in two asynchronous steps.
 * add asks GetCapabilities; its reply lets notify decide whether to escape the body and send
 * buttons, and then notify sends Notify with the id of the request identifier's last notification
 * to replace. When Notify answers, the id it returns goes into shownIds_ and, with the user info,
 * into PostedNotifications. shownIds_ loses entries when the server closes a notification and is
 * emptied when the service changes owner. The image hint is marshalled as one D-Bus structure by
 * the operator pair at the top.
 */
#include "platform/desktop/freedesktop_notification_center.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include <utility>

#include "text/control_characters.h"

// The image-data hint: width, height, row stride, alpha, bits per sample, channels, pixels.
struct FreedesktopNotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    // These defaults describe the RGBA8888 pixels imageHint produces; imageHint fills in only
    // size, stride and pixels.
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray pixels;
};
// Lets QVariant::fromValue wrap the hint; the D-Bus type itself is registered in the constructor.
Q_DECLARE_METATYPE(FreedesktopNotificationImage)

QDBusArgument& operator<<(QDBusArgument& argument, const FreedesktopNotificationImage& image)
{
    // The fields go out as one structure in this order; the reading operator below must keep the
    // same order.
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FreedesktopNotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.pixels;
    argument.endStructure();
    return argument;
}

namespace tovalune::platform {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The server keeps the notification until the user dismisses it, as its own default.
constexpr int kServerDefaultExpiry = -1;

// Converting every image to RGBA8888 keeps the fixed alpha, 8-bit and 4-channel defaults true. For
// a 16 by 16 image the stride is 64 bytes and 1024 bytes of pixels are sent.
FreedesktopNotificationImage imageHint(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    FreedesktopNotificationImage hint;
    hint.width = rgba.width();
    hint.height = rgba.height();
    hint.rowStride = static_cast<int>(rgba.bytesPerLine());
    // sizeInBytes covers every row at full stride, padding included, which matches the rowStride
    // sent with it.
    hint.pixels = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    return hint;
}

std::string errorText(const QDBusError& error)
{
    // Falls back to the error's name when the error carries no message.
    return error.message().isEmpty() ? error.name().toStdString() : error.message().toStdString();
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection connection, PostedNotifications& posted,
                                                             const QString& serviceName, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), posted_(posted), serviceName_(serviceName)
{
    // Registered before any Notify can marshal an image hint.
    qDBusRegisterMetaType<FreedesktopNotificationImage>();
    // A new server numbers its notifications afresh: nothing of the old one is replaced.
    watcher_ = new QDBusServiceWatcher(serviceName_, connection_, QDBusServiceWatcher::WatchForOwnerChange, this);
    // The map is emptied on any change of owner, including the server going away, so no id of an
    // old server is sent as replacesID.
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { shownIds_.clear(); });
    // Only the server's own signals count: Qt follows the name's owner.
    connection_.connect(serviceName_, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(notificationClosed(uint, uint)));
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter()
{
    connection_.disconnect(serviceName_, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                           SLOT(notificationClosed(uint, uint)));
}

// shownIds_ is keyed by request identifier, so the closed id is found by scanning values; the
// close reason does not matter.
void FreedesktopNotificationCenter::notificationClosed(uint id, uint)
{
    // Recordings notify under identifiers of their own: without this the map gains one per recording.
    std::erase_if(shownIds_, [id](const auto& shown) { return shown.second == id; });
}

void FreedesktopNotificationCenter::setNotificationCategories(std::vector<NotificationCategory> categories)
{
    categories_ = std::move(categories);
}

void FreedesktopNotificationCenter::requestAuthorization(AuthorizationCompletion completion)
{
    // Answers inside this call, unlike add, whose completion always comes later.
    if (completion)
        completion(true, std::nullopt);
}

// Capabilities are asked before every notification, so a different server between two requests is
// noticed.
void FreedesktopNotificationCenter::add(NotificationRequest request, AddCompletion completion)
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName_, kPath, kInterface,
                                                          QStringLiteral("GetCapabilities"));
    auto* call = new QDBusPendingCallWatcher(
        connection_.asyncCall(message, static_cast<int>(kCallTimeout.count())), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, request = std::move(request), completion = std::move(completion)](
                QDBusPendingCallWatcher* finished) mutable {
                finished->deleteLater();
                const QDBusPendingReply<QStringList> reply = *finished;
                // When GetCapabilities fails, Notify is never sent and the completion gets the
                // error.
                if (reply.isError()) {
                    if (completion)
                        completion(errorText(reply.error()));
                    return;
                }
                notify(std::move(request), reply.value(), std::move(completion));
            });
}

void FreedesktopNotificationCenter::notify(NotificationRequest request, const QStringList& capabilities,
                                           AddCompletion completion)
{
    // For example "a<b" is sent as "a&lt;b" only to a server that lists body-markup; otherwise
    // unchanged.
    const bool readsMarkup = capabilities.contains(QStringLiteral("body-markup"));
    const std::string body = readsMarkup ? escapedBody(request.body) : request.body;
    // Without the "actions" capability no action is sent, not even the default click.
    const QStringList actions =
        capabilities.contains(QStringLiteral("actions")) ? actionList(request.categoryIdentifier) : QStringList{};

    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
    // A null image sends no image hint.
    if (request.image && !request.image->isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(imageHint(*request.image)));

    const auto shown = shownIds_.find(request.identifier);
    // Zero asks the server for a new notification; a known id asks it to replace that one.
    const std::uint32_t replacesID = shown == shownIds_.end() ? 0 : shown->second;

    QDBusMessage message = QDBusMessage::createMethodCall(serviceName_, kPath, kInterface, QStringLiteral("Notify"));
    // Notify's arguments in order: app name, id to replace, icon (the desktop entry), summary,
    // body, actions, hints and expiry. The title passes through replacingControlCodes; the body
    // goes as computed above.
    message << QString::fromLatin1(kAppName) << replacesID << QString::fromLatin1(kDesktopEntry)
            << QString::fromStdString(text::replacingControlCodes(request.title)) << QString::fromStdString(body)
            << actions << hints
            << kServerDefaultExpiry;
    auto* call = new QDBusPendingCallWatcher(
        connection_.asyncCall(message, static_cast<int>(kCallTimeout.count())), this);
    // Only the identifier and user info are moved into the callback; the rest of the request is
    // not needed once the message is built.
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = std::move(request.identifier), userInfo = std::move(request.userInfo),
             completion = std::move(completion)](QDBusPendingCallWatcher* finished) mutable {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    if (completion)
                        completion(errorText(reply.error()));
                    return;
                }
                // The returned id overwrites any earlier one for this identifier, so the next
                // request with it replaces this notification.
                shownIds_[identifier] = reply.value();
                // posted_ now knows the id, so the server's action signals for it can be answered
                // with this user info.
                posted_.remember(reply.value(), std::move(userInfo));
                if (completion)
                    completion(std::nullopt);
            });
}

// The list is flat pairs of key then label, the form Notify expects; the default entry has an
// empty label. An unknown category yields only the default, and every category with a matching
// identifier adds its actions in order.
QStringList FreedesktopNotificationCenter::actionList(const std::optional<std::string>& categoryIdentifier) const
{
    // A click on the notification itself.
    QStringList actions{QString::fromLatin1(kDefaultNotificationActionIdentifier.data(),
                                            static_cast<qsizetype>(kDefaultNotificationActionIdentifier.size())),
                        QString()};
    if (!categoryIdentifier)
        return actions;
    for (const NotificationCategory& category : categories_) {
        if (category.identifier != *categoryIdentifier)
            continue;
        for (const NotificationAction& action : category.actions)
            actions << QString::fromStdString(action.identifier) << QString::fromStdString(action.title);
    }
    return actions;
}

// Works byte by byte; since UTF-8 never uses these three ASCII bytes inside a multi-byte
// character, other text passes through untouched. "a & b" becomes "a &amp; b"; quotes stay as they
// are.
std::string FreedesktopNotificationCenter::escapedBody(const std::string& body)
{
    std::string escaped;
    // The result is at least as long as the input; each escaped character adds bytes.
    escaped.reserve(body.size());
    for (const char character : body) {
        switch (character) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

} // namespace tovalune::platform
