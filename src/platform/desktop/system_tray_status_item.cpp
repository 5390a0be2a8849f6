#include "platform/desktop/system_tray_status_item.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QRect>
#include <QScreen>
#include <QTextDocument>

#include <array>
#include <string_view>
#include <utility>

namespace tovalune::platform {

namespace {

struct SymbolIcon {
    std::string_view symbolName;
    const char* themeName;
};

// Freedesktop icon-naming names for the symbols the status item flashes.
constexpr std::array kSymbolIcons{
    SymbolIcon{"play.fill", "media-playback-start"},
    SymbolIcon{"pause.fill", "media-playback-pause"},
    SymbolIcon{"forward.fill", "media-skip-forward"},
    SymbolIcon{"backward.fill", "media-skip-backward"},
    SymbolIcon{"heart.fill", "emblem-favorite"},
    SymbolIcon{"heart", "emblem-favorite"},
    SymbolIcon{"record.circle.fill", "media-record"},
    SymbolIcon{"checkmark.circle.fill", "emblem-ok"},
    SymbolIcon{"exclamationmark.triangle.fill", "dialog-warning"},
    SymbolIcon{"speaker.wave.2.fill", "audio-volume-high"},
};

} // namespace

SystemTrayStatusItem::SystemTrayStatusItem(QIcon programIcon, QObject* parent)
    : QObject(parent), programIcon_(std::move(programIcon)), tray_(new QSystemTrayIcon(programIcon_, this))
{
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
    // Tool tips render rich text when they look like it; station names and titles come
    // from outside and must show as they are.
    tray_->setToolTip(Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNormal));
}

void SystemTrayStatusItem::setImage(const StatusItemImage& image)
{
    QIcon icon = programIcon_;
    if (!image.symbolName.empty()) {
        const QString themeName = themeIconName(image.symbolName);
        if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
            icon = QIcon::fromTheme(themeName);
    }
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

QRect SystemTrayStatusItem::geometry() const
{
    return tray_->geometry();
}

QString SystemTrayStatusItem::themeIconName(const std::string& symbolName)
{
    for (const SymbolIcon& entry : kSymbolIcons) {
        if (entry.symbolName == symbolName)
            return QString::fromLatin1(entry.themeName);
    }
    return {};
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
