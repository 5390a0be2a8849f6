/*
 * Turns menu descriptions into QActions and reuses the existing actions across renders by matching
 * keys. itemKeys gives each item an identity. renderInto first drops actions whose keys are gone
 * or repeated, then walks the items in order and moves, creates and updates actions, recursing
 * into submenus through update. render adds a final pass that keeps an open menu on the screen
 * after it grows.
 */
#include "shell/tray/status_menu_renderer.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>

#include <unordered_set>
#include <vector>

#include "shell/tray/alternate_menu_items.h"
#include "shell/tray/menu_shortcuts.h"
#include "platform/desktop/plain_text_tool_tip.h"

namespace tovalune {

namespace {

// The property that holds which item an action stands for.
constexpr char kItemKeyProperty[] = "tovaluneMenuItemKey";

// Which item an action stands for, across renders: a separator by its place among the
// separators, any other item by its command and station (or, without either, its title).
std::vector<QString> itemKeys(std::span<const StatusMenuItem> items)
{
    std::vector<QString> keys;
    keys.reserve(items.size());
    // Separators are numbered in order of appearance, so the third separator is always
    // "separator/2", however the stations around it change.
    int separators = 0;
    for (const StatusMenuItem& item : items) {
        if (item.kind == StatusMenuItem::Kind::separator) {
            keys.push_back(QStringLiteral("separator/%1").arg(separators++));
        } else if (item.command || item.station) {
            // Uses the enumerator's value, so a selectStation item for station S gets
            // "command/0/S". An item with a station but no command gets -1.
            QString key = QStringLiteral("command/%1").arg(item.command ? static_cast<int>(*item.command) : -1);
            if (item.station)
                key += QLatin1Char('/') + QString::fromStdString(item.station->toString());
            keys.push_back(std::move(key));
        } else {
            // The prefix keeps this key from ever being empty, so an action without the key
            // property never matches a wanted key and is removed.
            keys.push_back(QStringLiteral("inert/") + QString::fromStdString(item.title));
        }
    }
    return keys;
}

QString keyOf(const QAction& action)
{
    return action.property(kItemKeyProperty).toString();
}

void deleteAction(QMenu& menu, QAction* action)
{
    // Removed now but deleted later, because the menu may be open or may be delivering this very
    // action's trigger.
    menu.removeAction(action);
    if (QMenu* submenu = action->menu()) {
        action->setMenu(nullptr);
        submenu->deleteLater();
    }
    action->deleteLater();
}

void renderInto(QMenu& menu, std::span<const StatusMenuItem> items, const StatusMenuRenderer::TriggerHandler& onTriggered);

void update(QMenu& menu, QAction& action, const StatusMenuItem& item, const StatusMenuRenderer::TriggerHandler& onTriggered)
{
    const QString text = StatusMenuRenderer::escapedTitle(item.title);
    if (action.text() != text)
        action.setText(text);
    action.setToolTip(platform::plainTextToolTip(QString::fromStdString(item.toolTip)));
    action.setEnabled(item.isEnabled);
    // Only a checked item is made checkable, so unchecked items show no check box.
    action.setCheckable(item.isChecked);
    action.setChecked(item.isChecked);
    const QKeySequence shortcut = QKeySequence::fromString(QString::fromStdString(item.shortcut));
    if (action.shortcut() != shortcut)
        action.setShortcut(shortcut);

    // Drops the previous render's connection before connecting again; otherwise one choice would
    // call the handler once per render.
    QObject::disconnect(&action, &QAction::triggered, nullptr, nullptr);
    if (item.command)
        QObject::connect(&action, &QAction::triggered, &action, [onTriggered, item] { onTriggered(item); });

    if (!item.submenu.empty()) {
        QMenu* submenu = action.menu();
        if (submenu == nullptr) {
            // Parented to its menu: deleted with it, and found by the shortcut filter.
            submenu = new QMenu(&menu);
            submenu->setToolTipsVisible(true);
            action.setMenu(submenu);
        }
        submenu->setTitle(text);
        // The same matching is applied recursively, so an open submenu is also updated in place.
        renderInto(*submenu, item.submenu, onTriggered);
    } else if (QMenu* submenu = action.menu()) {
        action.setMenu(nullptr);
        submenu->deleteLater();
    }
}

void renderInto(QMenu& menu, std::span<const StatusMenuItem> items, const StatusMenuRenderer::TriggerHandler& onTriggered)
{
    AlternateMenuItems::install(menu);
    MenuShortcuts::install(menu);

    // After this pass every remaining action has a wanted key that no other action shares, so the
    // search below finds at most one match.
    const std::vector<QString> keys = itemKeys(items);
    const std::unordered_set<QString> wanted(keys.begin(), keys.end());
    std::unordered_set<QString> kept;
    for (QAction* action : menu.actions()) {
        // An action of an item that went, or a second action for one key, goes.
        if (!wanted.contains(keyOf(*action)) || !kept.insert(keyOf(*action)).second)
            deleteAction(menu, action);
    }

    QAction* previous = nullptr;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const StatusMenuItem& item = items[index];
        // The list is read again on each step because earlier steps insert and move actions.
        const QList<QAction*> actions = menu.actions();
        // Positions before index already hold items 0 to index − 1 in order, so only actions from
        // index onward are candidates. A null atPlace makes insertAction append.
        QAction* atPlace = static_cast<qsizetype>(index) < actions.size() ? actions[static_cast<qsizetype>(index)] : nullptr;
        QAction* action = nullptr;
        for (qsizetype later = static_cast<qsizetype>(index); later < actions.size(); ++later) {
            if (keyOf(*actions[later]) == keys[index]) {
                action = actions[later];
                break;
            }
        }
        if (action == nullptr) {
            action = new QAction(&menu);
            action->setProperty(kItemKeyProperty, keys[index]);
            action->setSeparator(item.kind == StatusMenuItem::Kind::separator);
            menu.insertAction(atPlace, action);
        } else if (action != atPlace) {
            // Moves it (the order of the stations changed).
            menu.insertAction(atPlace, action);
        }
        if (item.kind != StatusMenuItem::Kind::separator)
            update(menu, *action, item, onTriggered);
        // previous is the action of the preceding item, of whatever kind, and becomes the item
        // this action replaces while Alt is held.
        if (item.isAlternate && previous != nullptr)
            AlternateMenuItems::pair(*previous, *action);
        previous = action;
    }
    // Uses the modifier state at render time, so a menu rebuilt while Alt is held opens showing
    // its alternates.
    AlternateMenuItems::showAlternates(menu, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

// An open menu grows with a longer title; it moves back inside the screen rather than
// hiding its shortcuts past the edge.
void keepOnScreen(QMenu& menu)
{
    if (!menu.isVisible() || menu.screen() == nullptr)
        return;
    // The size is refreshed first so the geometry reflects the new titles. The frame is then moved
    // only left or up, to pull back edges that grow right or down.
    menu.adjustSize();
    const QRect available = menu.screen()->availableGeometry();
    QRect frame = menu.geometry();
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.topLeft() != menu.geometry().topLeft())
        menu.move(frame.topLeft());
}

} // namespace

void StatusMenuRenderer::render(QMenu& menu, std::span<const StatusMenuItem> items, const TriggerHandler& onTriggered)
{
    menu.setToolTipsVisible(true);
    renderInto(menu, items, onTriggered);
    keepOnScreen(menu);
}

QString StatusMenuRenderer::escapedTitle(const std::string& title)
{
    // Doubling each ampersand makes "Rock & Roll" display literally as "Rock & Roll" instead of
    // underlining the R.
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace tovalune
