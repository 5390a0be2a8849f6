#pragma once

// The argument list this process was started with, program name first, as the kernel
// keeps it (/proc/self/cmdline): read afresh at every call, also before any Qt
// application object exists.

#include <string>
#include <vector>

namespace tovalune::platform {

// Empty when the list cannot be read.
std::vector<std::string> currentProcessArguments();

// Whether the environment holds `name`, whatever its value (an empty value counts).
bool environmentContains(const char* name);

}  // namespace tovalune::platform
