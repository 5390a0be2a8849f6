/*
 * Lets the shortcuts of a menu's actions fire while the menu is open. The filter, installed once
 * per menu under a fixed object name, looks at key presses that carry a modifier and searches the
 * whole menu tree from its outermost menu. On a match it closes that tree, triggers the action and
 * consumes the key.
 */
#include "shell/tray/menu_shortcuts.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace tovalune {

namespace {

constexpr char kShortcutsFilterName[] = "tovaluneMenuShortcuts";

QMenu& outermostMenu(QMenu& menu)
{
    QMenu* outermost = &menu;
    // Climbs parent widgets while they are menus, so a key in a submenu reaches shortcuts anywhere
    // in its tree.
    while (auto* parent = qobject_cast<QMenu*>(outermost->parentWidget()))
        outermost = parent;
    return *outermost;
}

QAction* findShortcut(const QMenu& menu, const QKeySequence& pressed)
{
    // Depth-first in menu order, so the first visible, enabled exact match wins; hidden alternates
    // and disabled items never fire.
    for (QAction* action : menu.actions()) {
        if (!action->isVisible() || !action->isEnabled())
            continue;
        if (!action->shortcut().isEmpty() && action->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return action;
        if (action->menu() != nullptr) {
            if (QAction* found = findShortcut(*action->menu(), pressed))
                return found;
        }
    }
    return nullptr;
}

} // namespace

void MenuShortcuts::install(QMenu& menu)
{
    if (menu.findChild<MenuShortcuts*>(QString::fromLatin1(kShortcutsFilterName), Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new MenuShortcuts(menu);
    menu.installEventFilter(filter);
}

QAction* MenuShortcuts::actionForKeyPress(QMenu& menu, const QKeyEvent& event)
{
    // Plain keys move through the menu and pick mnemonics; shortcuts carry a modifier.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // Shift and keypad are masked out above, so Shift+A returns null here while Ctrl+Q goes on to
    // the search.
    if (modifiers == Qt::NoModifier)
        return nullptr;
    // A lone modifier key press is not a shortcut, even with other modifiers held.
    switch (event.key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return nullptr;
    default:
        break;
    }
    return findShortcut(outermostMenu(menu), QKeySequence(event.keyCombination()));
}

MenuShortcuts::MenuShortcuts(QMenu& menu) : QObject(&menu)
{
    setObjectName(QString::fromLatin1(kShortcutsFilterName));
}

bool MenuShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu == nullptr || event->type() != QEvent::KeyPress)
        return false;
    QAction* action = actionForKeyPress(*menu, static_cast<const QKeyEvent&>(*event));
    if (action == nullptr)
        return false;
    // As with a click: the menu closes first, then the command runs.
    outermostMenu(*menu).hide();
    action->trigger();
    return true;
}

} // namespace tovalune
