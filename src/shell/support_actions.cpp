/*
 * Carries out the support commands: feedback and problem-report emails, and the store review page.
 * Each tries to open a link through the URL opener and, when that fails, offers the text or link
 * for the clipboard. That offer is a window alert once alertOver has given a window and presenter,
 * else a modal warning through the optional alert presenter, else nothing. forProgram wires the
 * compiled build settings, system facts, clock, report IDs and clipboard.
 */
#include "shell/support_actions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "build_settings.h"
#include "library/log/app_log.h"
#include "platform/desktop/alert_presenter.h"
#include "platform/desktop/url_opener.h"
#include "platform/desktop/window_alert_presenter.h"

namespace tovalune {

namespace {

constexpr std::string_view kStoreHost = "apps.apple.com";

// For an ID of "123" this gives the store host followed by "/app/id123?action=write-review"; the
// two review URLs differ only in their scheme.
std::string reviewPagePath(std::string_view appStoreAppID)
{
    return std::string(kStoreHost) + "/app/id" + std::string(appStoreAppID) + "?action=write-review";
}

} // namespace

SupportActions::Services SupportActions::Services::forProgram(platform::UrlOpener& opener,
                                                              platform::AlertPresenter* alerts)
{
    // alerts may be null, in which case offerToCopy without a window alert does nothing.
    return Services{
        .opener = opener,
        .alerts = alerts,
        .copyText = copyTextToClipboard,
        .supportEmailAddress = build_settings::kSupportEmailAddress,
        .appStoreAppID = build_settings::kAppStoreAppID,
        .settings = BuildSettings::compiled,
        .buildInfo = AppBuildInfo::current,
        .system = SystemFacts::current,
        .now = [] { return std::chrono::system_clock::now(); },
        .makeReportID = tovalune::makeReportID,
    };
}

SupportActions::SupportActions(Services services) : services_(std::move(services)) {}

SupportActions::~SupportActions() = default;

void SupportActions::alertOver(QWidget& window, platform::WindowAlertPresenter& alerts)
{
    window_ = &window;
    windowAlerts_ = &alerts;
}

void SupportActions::offerToCopy(std::string title, std::string message, std::string copyButton, std::string text)
{
    if (window_ && windowAlerts_) {
        const platform::WindowAlert alert{
            std::move(title), std::move(message),
            {{std::move(copyButton)}, {"Cancel", platform::WindowAlertButton::Role::cancel}}};
        // Title, message and copy button are moved into the alert, so the text to copy is captured
        // as its own copy.
        openAlert_ = windowAlerts_->open(*window_, alert, [this, text](std::optional<std::size_t> chosen) {
            // Clears openAlert_ for the next alert while keeping the handle alive until this
            // callback returns.
            auto closed = std::move(openAlert_);
            // Index 0 is the copy button; Cancel, or a dismissal with no button (nullopt), copies
            // nothing.
            if (chosen == 0 && services_.copyText)
                services_.copyText(text);
        });
        return;
    }
    if (!services_.alerts)
        return;
    const std::size_t chosen =
        services_.alerts->presentWarning(platform::WarningAlert{std::move(title), std::move(message),
                                                                {std::move(copyButton), "Cancel"}});
    if (chosen == 0 && services_.copyText)
        services_.copyText(text);
}

void SupportActions::openFeedbackEmail()
{
    const FeedbackMessage message =
        FeedbackMessage::make(productName(services_.settings()), services_.buildInfo(), services_.system());
    send(PreparedEmail{services_.supportEmailAddress, message.subject(), message.body()});
}

void SupportActions::openProblemReportEmail()
{
    const ProblemReport report = ProblemReport::make(services_.buildInfo(), services_.system(),
                                                     services_.makeReportID(), services_.now());
    send(PreparedEmail{services_.supportEmailAddress, report.subject(), report.emailBody()});
}

void SupportActions::send(const PreparedEmail& email)
{
    // An email that yields no mailto link, or one the opener refuses, falls back to offering the
    // whole prepared email for copying.
    if (const std::optional<std::string> link = supportMailtoURL(email)) {
        if (services_.opener.open(*link))
            return;
    }
    offerToCopy(std::string(kEmailNotOpenedTitle),
                "You can copy the prepared email and send it to " + email.recipient + ".", "Copy Email",
                emailClipboardText(email));
}

void SupportActions::openAppStoreReviewPage()
{
    // The store app's link is tried first, then the same page on the web; only when both fail is
    // the web link logged and offered for copying.
    if (services_.opener.open(appStoreReviewURL(services_.appStoreAppID)))
        return;
    const std::string webLink = appStoreReviewWebURL(services_.appStoreAppID);
    if (services_.opener.open(webLink))
        return;
    AppLog::Category::logReviewLinkNotOpened(webLink);
    offerToCopy("Couldn’t Open the App Store", "You can copy the link to the review page and open it yourself.",
                "Copy Link", webLink);
}

std::string appStoreReviewURL(std::string_view appStoreAppID)
{
    return "macappstore://" + reviewPagePath(appStoreAppID);
}

std::string appStoreReviewWebURL(std::string_view appStoreAppID)
{
    return "https://" + reviewPagePath(appStoreAppID);
}

void copyTextToClipboard(const std::string& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
    }
}

} // namespace tovalune
