#pragma once

// Hands a link or a folder to the desktop's default application. Main thread only. Answers
// come later, on the main thread: asking the desktop may take seconds, and nothing here may
// hold the tray or a window meanwhile.

#include <functional>
#include <optional>
#include <string>

namespace tovalune::platform {

class UrlOpener {
public:
    // Whether the link was handed over; called once, never before open() returned.
    using Completion = std::function<void(bool opened)>;
    // Whether some application is registered; called once, never before hasHandler() returned.
    using HandlerAnswer = std::function<void(bool hasHandler)>;

    virtual ~UrlOpener() = default;

    // Opens `url` (any scheme, file: included) with the application the desktop picks.
    // `activationToken`: the desktop's token that lets the opened application come to the
    // front (a notification's action hands one over). `done` may be empty when the answer
    // does not matter.
    virtual void open(const std::string& url, const std::optional<std::string>& activationToken,
                      Completion done) = 0;
    // Without a token.
    void open(const std::string& url, Completion done) { open(url, std::nullopt, std::move(done)); }
    // Whether some application is registered for links of `scheme` ("music").
    virtual void hasHandler(const std::string& scheme, HandlerAnswer answer) = 0;
};

} // namespace tovalune::platform
