#pragma once

// Shortcuts that work while a menu is open: an open popup menu takes the keyboard, so the
// shortcuts it shows would otherwise do nothing. A key press that matches the shortcut of a
// visible, enabled action of the menu or one of its submenus closes the menu and triggers
// that action.

#include <QObject>

class QAction;
class QKeyEvent;
class QMenu;

namespace tovalune {

class MenuShortcuts final : public QObject {
    Q_OBJECT

public:
    // Installs the filter on `menu` once; later calls do nothing. A submenu (a menu parented
    // to a menu) searches from its outermost menu.
    static void install(QMenu& menu);
    // The visible, enabled action under `menu` whose shortcut is the key press, or none.
    static QAction* actionForKeyPress(QMenu& menu, const QKeyEvent& event);

private:
    explicit MenuShortcuts(QMenu& menu);

    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tovalune
