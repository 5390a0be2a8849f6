#pragma once

// The two menus of a station row: the ⋯ actions menu and the context menu with every action.

#include <memory>

#include "stations/station_list_model.h"
#include "stations/station_row_actions.h"

class QMenu;
class QWidget;

namespace tovalune::stations {

// "Edit…", Move Up, Move Down, "Delete…".
std::unique_ptr<QMenu> makeStationActionsMenu(const std::shared_ptr<RadioStation>& station,
                                              const StationRowFlags& flags, const StationRowActions& actions,
                                              QWidget* parent);

// "Play" or "Stop" first, then the actions menu's items.
std::unique_ptr<QMenu> makeStationContextMenu(const std::shared_ptr<RadioStation>& station,
                                              const StationRowFlags& flags, const StationRowActions& actions,
                                              QWidget* parent);

}  // namespace tovalune::stations
