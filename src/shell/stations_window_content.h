#pragma once

// The Radio Stations window's content, made from the status bar's window context.

#include <memory>

class QWidget;

namespace tovalune {

struct StationsWindowContext;

std::unique_ptr<QWidget> makeStationsContent(const StationsWindowContext& context);

} // namespace tovalune
