#pragma once

// Alternate menu items: an item marked as the alternate of the one before it is shown in its
// place while the Alt key is held with the menu open, and hidden otherwise. An event filter on
// the menu follows the key; it takes the Alt presses, which menus otherwise use to close.

#include <QObject>

class QAction;
class QMenu;

namespace tovalune {

class AlternateMenuItems final : public QObject {
    Q_OBJECT

public:
    // Marks `alternate` as shown instead of `primary` while Alt is held.
    static void pair(QAction& primary, QAction& alternate);
    // Installs the filter on `menu` once; later calls do nothing.
    static void install(QMenu& menu);
    // Shows the alternates (or the primaries) of `menu`.
    static void showAlternates(QMenu& menu, bool alternates);

private:
    explicit AlternateMenuItems(QMenu& menu);

    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tovalune
