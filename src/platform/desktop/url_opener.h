#pragma once

// Hands a link or a folder to the desktop's default application. Main thread only.

#include <string>

namespace tovalune::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Opens `url` (any scheme, file: included) with the application the desktop picks;
    // false when none could be asked to.
    virtual bool open(const std::string& url) = 0;
    // Whether some application is registered for links of `scheme` ("music").
    virtual bool hasHandler(const std::string& scheme) = 0;
};

} // namespace tovalune::platform
