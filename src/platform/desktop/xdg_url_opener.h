#pragma once

// UrlOpener through the freedesktop tools: xdg-open opens, xdg-mime names the handler of a
// scheme. xdg-open's exit code decides whether a link opened, so a missing mail client or
// browser is reported as a failure.

#include "platform/desktop/url_opener.h"

namespace tovalune::platform {

class XdgUrlOpener final : public UrlOpener {
public:
    // Waits for xdg-open's answer, a few seconds at most.
    bool open(const std::string& url) override;
    bool hasHandler(const std::string& scheme) override;
};

} // namespace tovalune::platform
