/*
 * Tests whether a name is one plain path component, the rule recording file names must meet.
 */
#include "platform/desktop/notification_response.h"

namespace tovalune::platform {

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

} // namespace tovalune::platform
