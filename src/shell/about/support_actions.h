#pragma once

// What the About window and the status menu hand to other applications on request: the
// prepared feedback and problem-report e-mails, and the store's review page. When nothing
// takes the link, a warning offers to copy what did not open; the desktop answers later, so
// the warning may come after the call returned. Main thread only.

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "shell/about/build_info.h"
#include "shell/about/support_email.h"

namespace tovalune {

namespace platform {
class AlertPresenter;
class OpenWindowAlert;
class UrlOpener;
class WindowAlertPresenter;
} // namespace platform

class SupportActions {
public:
    struct Services {
        platform::UrlOpener& opener;
        // Alerts when no window was given with alertOver(); none: nothing is offered.
        platform::AlertPresenter* alerts = nullptr;
        // Puts plain text on the clipboard.
        std::function<void(const std::string&)> copyText;
        std::string supportEmailAddress;
        std::string appStoreAppID;
        // Read afresh for every e-mail.
        std::function<BuildSettings()> settings;
        std::function<AppBuildInfo()> buildInfo;
        std::function<SystemFacts()> system;
        std::function<std::chrono::system_clock::time_point()> now;
        std::function<std::string()> makeReportID;

        // This program's settings, system, clock and clipboard.
        static Services forProgram(platform::UrlOpener& opener, platform::AlertPresenter* alerts);
    };

    explicit SupportActions(Services services);
    ~SupportActions();

    // From now on alerts open window-modally over `window` and never block.
    void alertOver(QWidget& window, platform::WindowAlertPresenter& alerts);

    void openFeedbackEmail();
    void openProblemReportEmail();
    // The store application's link first, the web page next; when neither opens, a warning
    // line and an alert that offers to copy the web link.
    void openAppStoreReviewPage();

    // Opens the e-mail in the mail client, or offers to copy it.
    void send(const PreparedEmail& email);

    const Services& services() const;

private:
    // Shared with answers still on their way from the opener, which may come after this
    // object is gone (the menu's problem report uses one only for the call).
    struct State;

    std::shared_ptr<State> state_;
};

inline constexpr std::string_view kEmailNotOpenedTitle = "Couldn’t Open an Email App";

// "macappstore://apps.apple.com/app/id<ID>?action=write-review" and its https form.
std::string appStoreReviewURL(std::string_view appStoreAppID);
std::string appStoreReviewWebURL(std::string_view appStoreAppID);

// The general clipboard.
void copyTextToClipboard(const std::string& text);

} // namespace tovalune
