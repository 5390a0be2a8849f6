#pragma once

// Names the calling thread after a queue or worker label, for debuggers and `top -H`.

#include <string_view>

namespace tovalune::detail {

void nameCurrentThread(std::string_view label);

} // namespace tovalune::detail
