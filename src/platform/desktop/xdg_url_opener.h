#pragma once

// UrlOpener through the freedesktop tools: xdg-open opens, xdg-mime names the handler of a
// scheme.

#include "platform/desktop/url_opener.h"

namespace tovalune::platform {

class XdgUrlOpener final : public UrlOpener {
public:
    // Started detached: the call does not wait for the application.
    bool open(const std::string& url) override;
    bool hasHandler(const std::string& scheme) override;
};

} // namespace tovalune::platform
