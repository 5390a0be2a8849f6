#pragma once

namespace tovalune::platform {

// Whether the desktop is light or dark.
enum class Appearance { light, dark };

} // namespace tovalune::platform
