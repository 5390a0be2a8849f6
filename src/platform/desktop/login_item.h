#pragma once

// Whether the program starts when the user logs in. The desktop keeps the item; Settings
// switches it. Main thread only.

#include <optional>
#include <string>

namespace tovalune::platform {

class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // The failure's description; none when it worked.
    virtual std::optional<std::string> registerItem() = 0;
    virtual std::optional<std::string> unregisterItem() = 0;
};

} // namespace tovalune::platform
