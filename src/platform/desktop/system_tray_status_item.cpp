#include "platform/desktop/system_tray_status_item.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>
#include <QRect>
#include <QScreen>

#include <utility>

#include "platform/desktop/plain_text_tool_tip.h"

namespace tovalune::platform {

namespace {

constexpr int kWatcherAnswerMilliseconds = 1000;

} // namespace

SystemTrayStatusItem::FramePacing SystemTrayStatusItem::desktopFramePacing()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher))
        return {};
    // One property read with a short time-out: no introspection, and a hung watcher cannot hold the start.
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kWatcherAnswerMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    if (!qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool())
        return {};
    return FramePacing{.minimumInterval = kStatusNotifierFrameInterval};
}

SystemTrayStatusItem::SystemTrayStatusItem(QIcon programIcon, FramePacing pacing, QObject* parent)
    : QObject(parent), icons_(programIcon), pacing_(pacing), tray_(new QSystemTrayIcon(programIcon, this))
{
    shownIconKey_ = programIcon.cacheKey();
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
    tray_->show();
}

SystemTrayStatusItem::~SystemTrayStatusItem() = default;

bool SystemTrayStatusItem::isTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayStatusItem::setClickHandler(ClickHandler handler)
{
    clickHandler_ = std::move(handler);
}

void SystemTrayStatusItem::setToolTip(const std::string& text)
{
    // Station names and titles come from outside and must show as they are.
    tray_->setToolTip(plainTextToolTip(QString::fromStdString(text)));
}

void SystemTrayStatusItem::setImage(const StatusItemImage& image)
{
    const bool isPulseFrame = image.opacity < 1.0 && image.symbolName == image_.symbolName;
    image_ = image;
    if (isPulseFrame && lastShownAt_ && pacing_.clock->now() - *lastShownAt_ < pacing_.minimumInterval)
        return;
    showIcon();
}

void SystemTrayStatusItem::setAppearance(Appearance appearance)
{
    if (appearance == icons_.appearance())
        return;
    icons_.setAppearance(appearance);
    showIcon();
}

void SystemTrayStatusItem::showIcon()
{
    const QIcon icon = icons_.icon(image_);
    // Every new icon is a repaint, and over D-Bus a signal and a fetch by the tray host.
    if (icon.cacheKey() == shownIconKey_)
        return;
    shownIconKey_ = icon.cacheKey();
    lastShownAt_ = pacing_.clock->now();
    tray_->setIcon(icon);
}

void SystemTrayStatusItem::popUpMenu(QMenu& menu)
{
    const QRect icon = tray_->geometry();
    const QScreen* screen = icon.isValid() ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (screen == nullptr) {
        // The host does not say where the icon is; the click that asked for the menu was
        // just made on it.
        menu.popup(QCursor::pos());
        return;
    }
    // Next to the icon, on the side of the screen's middle, leaving the icon in sight; Qt
    // keeps the menu on the screen.
    const bool opensDownwards = icon.center().y() < screen->geometry().center().y();
    const int top = opensDownwards ? icon.bottom() + 1 : icon.top() - menu.sizeHint().height();
    menu.popup(QPoint(icon.left(), top));
}

double SystemTrayStatusItem::devicePixelRatio() const
{
    const QRect icon = tray_->geometry();
    const QScreen* screen = icon.isValid() ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

QRect SystemTrayStatusItem::geometry() const
{
    return tray_->geometry();
}

void SystemTrayStatusItem::activated(QSystemTrayIcon::ActivationReason reason)
{
    if (!clickHandler_)
        return;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        clickHandler_(StatusItemClick::primary);
        break;
    case QSystemTrayIcon::Context:
        clickHandler_(StatusItemClick::secondary);
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        // A double click already delivered its first click as Trigger.
        break;
    }
}

} // namespace tovalune::platform
