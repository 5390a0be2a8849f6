/*
 * Builds a station row's menus as owned QMenu objects whose items call back into the row actions.
 * Both menus share the editing items, and the context menu puts Play or Stop in front of them.
 * Each lambda copies the station pointer and the action set. Each connection uses the menu as its
 * context object, so the connections end when that menu is destroyed.
 */
#include "stations/station_row_menus.h"

#include <QAction>
#include <QMenu>

#include "library/radio_station.h"

namespace tovalune::stations {
namespace {

void addEditingItems(QMenu& menu, const std::shared_ptr<RadioStation>& station, const StationRowFlags& flags,
                     const StationRowActions& actions)
{
    // Each callback is tested before it is called, so an empty member of the action set turns its
    // item into a no-op instead of calling an empty std::function, which would throw.
    QObject::connect(menu.addAction(QMenu::tr("Edit…")), &QAction::triggered, &menu, [station, actions] {
        if (actions.edit)
            actions.edit(station);
    });
    menu.addSeparator();
    QAction* up = menu.addAction(QMenu::tr("Move Up"));
    // Enabled from the caller's flag, so the menu does no bounds check of its own; the move
    // callback receives -1 for up and +1 for down as the step.
    up->setEnabled(flags.canMoveUp);
    QObject::connect(up, &QAction::triggered, &menu, [station, actions] {
        if (actions.move)
            actions.move(station, -1);
    });
    QAction* down = menu.addAction(QMenu::tr("Move Down"));
    down->setEnabled(flags.canMoveDown);
    QObject::connect(down, &QAction::triggered, &menu, [station, actions] {
        if (actions.move)
            actions.move(station, +1);
    });
    menu.addSeparator();
    QAction* remove = menu.addAction(QMenu::tr("Delete…"));
    remove->setObjectName(QStringLiteral("destructive"));
    QObject::connect(remove, &QAction::triggered, &menu, [station, actions] {
        // The item only passes the station to the deletion request callback; nothing is removed
        // here.
        if (actions.requestDelete)
            actions.requestDelete(station);
    });
}

}  // namespace

std::unique_ptr<QMenu> makeStationActionsMenu(const std::shared_ptr<RadioStation>& station,
                                              const StationRowFlags& flags, const StationRowActions& actions,
                                              QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setTitle(QMenu::tr("Station Actions"));
    addEditingItems(*menu, station, flags, actions);
    return menu;
}

std::unique_ptr<QMenu> makeStationContextMenu(const std::shared_ptr<RadioStation>& station,
                                              const StationRowFlags& flags, const StationRowActions& actions,
                                              QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    // The label follows whether this row is the current station. The item is disabled when the
    // station has no playable stream URL, and the editing items stay usable either way.
    QAction* playOrStop = menu->addAction(flags.isCurrentStation ? QMenu::tr("Stop") : QMenu::tr("Play"));
    playOrStop->setEnabled(station->hasPlayableStreamURL());
    QObject::connect(playOrStop, &QAction::triggered, menu.get(), [station, actions] {
        if (actions.playOrStop)
            actions.playOrStop(station);
    });
    addEditingItems(*menu, station, flags, actions);
    return menu;
}

}  // namespace tovalune::stations
