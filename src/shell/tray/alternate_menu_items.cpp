/*
 * Tags paired actions with a role property and keeps a menu's visible actions in step with the Alt
 * key. install adds one named filter object, a child of the menu so it goes with it. The filter
 * resyncs on each Show from the current modifiers, and on Alt presses and releases, which it
 * consumes. showAlternates leaves actions without a role alone.
 */
#include "shell/tray/alternate_menu_items.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace tovalune {

namespace {

constexpr char kRoleProperty[] = "tovaluneAlternateRole";
constexpr char kPrimaryRole[] = "primary";
constexpr char kAlternateRole[] = "alternate";
constexpr char kAlternateItemsFilterName[] = "tovaluneAlternateMenuItems";

bool isAltKeyEvent(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    return static_cast<const QKeyEvent&>(event).key() == Qt::Key_Alt;
}

} // namespace

void AlternateMenuItems::pair(QAction& primary, QAction& alternate)
{
    primary.setProperty(kRoleProperty, QString::fromLatin1(kPrimaryRole));
    alternate.setProperty(kRoleProperty, QString::fromLatin1(kAlternateRole));
}

void AlternateMenuItems::install(QMenu& menu)
{
    // The object name set in the constructor is what lets a second install find the first filter.
    if (menu.findChild<AlternateMenuItems*>(QString::fromLatin1(kAlternateItemsFilterName), Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new AlternateMenuItems(menu);
    menu.installEventFilter(filter);
}

void AlternateMenuItems::showAlternates(QMenu& menu, bool alternates)
{
    const QList<QAction*> actions = menu.actions();
    for (QAction* action : actions) {
        const QString role = action->property(kRoleProperty).toString();
        if (role == QLatin1String(kPrimaryRole))
            action->setVisible(!alternates);
        else if (role == QLatin1String(kAlternateRole))
            action->setVisible(alternates);
    }
}

AlternateMenuItems::AlternateMenuItems(QMenu& menu) : QObject(&menu)
{
    setObjectName(QString::fromLatin1(kAlternateItemsFilterName));
}

bool AlternateMenuItems::eventFilter(QObject* watched, QEvent* event)
{
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu == nullptr)
        return false;
    if (event->type() == QEvent::Show) {
        // Alt may already be held when the menu opens, so the state is read rather than waiting
        // for a key event.
        showAlternates(*menu, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
        return false;
    }
    if (isAltKeyEvent(*event)) {
        showAlternates(*menu, event->type() == QEvent::KeyPress);
        // Consumed so the menu does not act on the Alt key itself.
        return true;
    }
    return false;
}

} // namespace tovalune
