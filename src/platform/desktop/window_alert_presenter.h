#pragma once

// Alerts and confirmations inside one window: modal to that window only, opened without
// a nested event loop, answered later through a callback. The program shows them as
// message boxes; tests record them and answer when they choose. Main thread only.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovalune::platform {

struct WindowAlertButton {
    enum class Role { normal, destructive, cancel };
    std::string title{};
    Role role = Role::normal;

    friend bool operator==(const WindowAlertButton&, const WindowAlertButton&) = default;
};

struct WindowAlert {
    std::string title{};
    // Shown as plain text.
    std::string message{};
    // In order. Escape and closing the alert choose the cancel button.
    std::vector<WindowAlertButton> buttons{};

    friend bool operator==(const WindowAlert&, const WindowAlert&) = default;
};

// One alert on screen. Dropping it closes the alert without an answer.
class OpenWindowAlert {
public:
    virtual ~OpenWindowAlert() = default;
    // Replaces the texts and buttons while the alert stays open.
    virtual void update(const WindowAlert& alert) = 0;
};

class WindowAlertPresenter {
public:
    // The index of the chosen button; none when the alert went away without a choice.
    using Answer = std::function<void(std::optional<std::size_t> button)>;

    virtual ~WindowAlertPresenter() = default;
    // Opens `alert` over `window` and returns at once; `answer` runs once, after this
    // returns, unless the returned handle was dropped first.
    virtual std::unique_ptr<OpenWindowAlert> open(QWidget& window, const WindowAlert& alert, Answer answer) = 0;
};

} // namespace tovalune::platform
