#pragma once

// Links and folders recorded instead of opened; a test decides which schemes have a handler
// and whether opening succeeds. Answers are given at once, inside the call.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/url_opener.h"

namespace tovalune::test {

class FakeUrlOpener final : public platform::UrlOpener {
public:
    using UrlOpener::open;
    void open(const std::string& url, const std::optional<std::string>& activationToken, Completion done) override
    {
        opened.push_back(url);
        activationTokens.push_back(activationToken);
        if (done)
            done(!refused.contains(url.substr(0, url.find(':'))));
    }
    void hasHandler(const std::string& scheme, HandlerAnswer answer) override
    {
        if (answer)
            answer(handledSchemes.contains(scheme));
    }

    std::vector<std::string> opened;
    // The token handed over with each link of `opened`.
    std::vector<std::optional<std::string>> activationTokens;
    std::set<std::string> handledSchemes;
    // Schemes whose links fail to open.
    std::set<std::string> refused;
};

} // namespace tovalune::test
