#pragma once

// Links and folders recorded instead of opened; a test decides which schemes have a handler
// and whether opening succeeds.

#include <set>
#include <string>
#include <vector>

#include "platform/desktop/url_opener.h"

namespace tovalune::test {

class FakeUrlOpener final : public platform::UrlOpener {
public:
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return !refused.contains(url.substr(0, url.find(':')));
    }
    bool hasHandler(const std::string& scheme) override { return handledSchemes.contains(scheme); }

    std::vector<std::string> opened;
    std::set<std::string> handledSchemes;
    // Schemes whose links fail to open.
    std::set<std::string> refused;
};

} // namespace tovalune::test
