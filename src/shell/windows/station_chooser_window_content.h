#pragma once

// The "Choose Stations" window's content, made from the status bar's chooser context.

#include <memory>

class QWidget;

namespace tovalune {

struct StationChooserWindowContext;

std::unique_ptr<QWidget> makeStationChooserContent(const StationChooserWindowContext& context);

} // namespace tovalune
