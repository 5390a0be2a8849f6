#pragma once

// UrlOpener through the freedesktop tools: xdg-open opens, xdg-mime names the handler of a
// scheme. Both run as child processes whose answers arrive through Qt's signals; nothing
// waits for them. xdg-open's exit code decides whether a link opened, so a missing mail
// client or browser is reported as a failure.

#include <QObject>

#include <chrono>

#include "platform/desktop/url_opener.h"

namespace tovalune::platform {

class XdgUrlOpener final : public QObject, public UrlOpener {
    Q_OBJECT

public:
    struct Options {
        // xdg-open normally ends as soon as the application was started. One still running
        // after this long runs the application in the foreground itself: the link was
        // handed over.
        std::chrono::milliseconds handOverAfter{5000};
        // xdg-mime only reads a few small files; one still running after this long is
        // ended and counts as no handler.
        std::chrono::milliseconds queryLimit{2000};
    };

    XdgUrlOpener();
    explicit XdgUrlOpener(Options options, QObject* parent = nullptr);
    // Children still running are ended; their answers are not delivered.
    ~XdgUrlOpener() override;

    using UrlOpener::open;
    // The token goes to xdg-open as XDG_ACTIVATION_TOKEN (Wayland) and DESKTOP_STARTUP_ID
    // (X11); without one, neither is passed on from our own environment. xdg-mime never
    // gets one.
    void open(const std::string& url, const std::optional<std::string>& activationToken, Completion done) override;
    void hasHandler(const std::string& scheme, HandlerAnswer answer) override;

private:
    Options options_;
};

} // namespace tovalune::platform
