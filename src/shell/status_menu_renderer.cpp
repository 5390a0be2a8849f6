/*
 * Rebuilds a QMenu from a status menu description. Old actions are detached and deleted later, and
 * each item becomes a QAction parented to the menu. Alternates are paired with the item before
 * them, and their visibility is set from whether Alt is held right now.
 */
#include "shell/status_menu_renderer.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>

#include "shell/alternate_menu_items.h"

namespace tovalune {

namespace {

void removeActions(QMenu& menu)
{
    // A copy of the list, since removeAction changes the menu's own list during the loop.
    const QList<QAction*> actions = menu.actions();
    for (QAction* action : actions) {
        menu.removeAction(action);
        if (QMenu* submenu = action->menu())
            submenu->deleteLater();
        action->deleteLater();
    }
}

} // namespace

void StatusMenuRenderer::render(QMenu& menu, std::span<const StatusMenuItem> items, const TriggerHandler& onTriggered)
{
    removeActions(menu);
    AlternateMenuItems::install(menu);

    QAction* previous = nullptr;
    for (const StatusMenuItem& item : items) {
        if (item.kind == StatusMenuItem::Kind::separator) {
            previous = menu.addSeparator();
            continue;
        }
        auto* action = new QAction(escapedTitle(item.title), &menu);
        action->setEnabled(item.isEnabled);
        if (item.isChecked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!item.shortcut.empty())
            action->setShortcut(QKeySequence::fromString(QString::fromStdString(item.shortcut)));
        if (item.command) {
            // Only items with a command react; the item is captured by value because the span need
            // not outlive the menu.
            QObject::connect(action, &QAction::triggered, action,
                             [onTriggered, item] { onTriggered(item); });
        }
        menu.addAction(action);
        if (item.isAlternate && previous != nullptr)
            AlternateMenuItems::pair(*previous, *action);
        previous = action;
    }
    // An already open menu gets no new Show event, so the Alt state is applied here as well.
    AlternateMenuItems::showAlternates(menu, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

QString StatusMenuRenderer::escapedTitle(const std::string& title)
{
    // For example "Rock & Roll" becomes "Rock && Roll", which Qt shows with one ampersand.
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace tovalune
