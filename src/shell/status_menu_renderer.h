#pragma once

// Puts a status menu description into a QMenu: escaped titles, enabled and check states,
// shortcuts, and alternates that the Alt key switches to while the menu is open.

#include <functional>
#include <span>

#include "shell/status_menu.h"

class QMenu;
class QString;

namespace tovalune {

class StatusMenuRenderer {
public:
    using TriggerHandler = std::function<void(const StatusMenuItem&)>;

    // Replaces every action of `menu` by `items`; choosing one calls `onTriggered` with it.
    // Replaced actions and submenus are deleted later, never while the menu may still use
    // them (the menu can be open, or be delivering the action that led here).
    static void render(QMenu& menu, std::span<const StatusMenuItem> items, const TriggerHandler& onTriggered);

    // A title as Qt shows it: "&" would otherwise mark a mnemonic.
    static QString escapedTitle(const std::string& title);
};

} // namespace tovalune
