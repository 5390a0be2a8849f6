#pragma once

// Puts a status menu description into a QMenu: escaped titles, enabled and check states,
// tool tips, shortcuts, submenus, and alternates that the Alt key switches to while the menu
// is open. An open menu is updated in place, so it stays open under the pointer.

#include <functional>
#include <span>
#include <string>

#include "shell/tray/status_menu.h"

class QMenu;
class QString;

namespace tovalune {

class StatusMenuRenderer {
public:
    using TriggerHandler = std::function<void(const StatusMenuItem&)>;

    // Makes `menu` show `items`: actions that stand for the same item as before (same
    // command and station, or the same separator) are updated, the others are inserted or
    // removed; choosing one calls `onTriggered` with its latest item. Removed actions and
    // submenus are deleted later, never while the menu may still use them (the menu can be
    // open, or be delivering the action that led here).
    static void render(QMenu& menu, std::span<const StatusMenuItem> items, const TriggerHandler& onTriggered);

    // A title as Qt shows it: "&" would otherwise mark a mnemonic.
    static QString escapedTitle(const std::string& title);
};

} // namespace tovalune
