/*
 * Prepares support e-mails and store links and hands them to the URL opener. When the opener
 * reports failure, or no link can be made, it offers through an alert to copy the text that did
 * not open. Every continuation captures the shared State, so answers that arrive after
 * SupportActions is destroyed still reach the services and alert presenters. alertOver switches
 * alerts from the blocking presenter in Services to window-modal alerts over a given window.
 */
#include "shell/about/support_actions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QString>

#include "build_settings.h"
#include "library/log/app_log.h"
#include "platform/desktop/alert_presenter.h"
#include "platform/desktop/url_opener.h"
#include "platform/desktop/window_alert_presenter.h"

namespace tovalune {

namespace {

constexpr std::string_view kStoreHost = "apps.apple.com";

// Host and path without a scheme, which the two review URL functions prefix; the ID "123" ends the
// path in "/app/id123?action=write-review".
std::string reviewPagePath(std::string_view appStoreAppID)
{
    return std::string(kStoreHost) + "/app/id" + std::string(appStoreAppID) + "?action=write-review";
}

} // namespace

SupportActions::Services SupportActions::Services::forProgram(platform::UrlOpener& opener,
                                                              platform::AlertPresenter* alerts)
{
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

// Held by shared pointer from SupportActions and from pending opener callbacks;
// enable_shared_from_this lets the window alert's answer hold only a weak reference.
struct SupportActions::State : std::enable_shared_from_this<State> {
    explicit State(Services given) : services(std::move(given)) {}

    // An alert offering to copy `text` when its first button is chosen.
    void offerToCopy(std::string title, std::string message, std::string copyButton, std::string text);

    Services services;
    QPointer<QWidget> window;
    platform::WindowAlertPresenter* windowAlerts = nullptr;
    // The alert now open over the window, kept until its answer arrives; opening another one
    // replaces it.
    std::unique_ptr<platform::OpenWindowAlert> openAlert;
};

SupportActions::SupportActions(Services services) : state_(std::make_shared<State>(std::move(services))) {}

SupportActions::~SupportActions() = default;

const SupportActions::Services& SupportActions::services() const
{
    return state_->services;
}

void SupportActions::alertOver(QWidget& window, platform::WindowAlertPresenter& alerts)
{
    state_->window = &window;
    state_->windowAlerts = &alerts;
}

void SupportActions::State::offerToCopy(std::string title, std::string message, std::string copyButton,
                                        std::string text)
{
    // The window is a QPointer, so once it is destroyed the blocking alert below is used instead.
    if (window && windowAlerts) {
        const platform::WindowAlert alert{
            std::move(title), std::move(message),
            {{std::move(copyButton)}, {"Cancel", platform::WindowAlertButton::Role::cancel}}};
        openAlert = windowAlerts->open(
            *window, alert, [weak = weak_from_this(), text](std::optional<std::size_t> chosen) {
                // When the State is gone by the time the user answers, the answer is ignored.
                const auto self = weak.lock();
                if (!self)
                    return;
                // Moving the alert out means the State no longer holds it, and it is released when
                // this callback returns.
                auto closed = std::move(self->openAlert);
                // Only the first button, the copy button, copies; Cancel or no choice does
                // nothing.
                if (chosen == 0 && self->services.copyText)
                    self->services.copyText(text);
            });
        return;
    }
    if (!services.alerts)
        return;
    // presentWarning returns the chosen button's index, with the copy button at 0.
    const std::size_t chosen = services.alerts->presentWarning(
        platform::WarningAlert{std::move(title), std::move(message), {std::move(copyButton), "Cancel"}});
    if (chosen == 0 && services.copyText)
        services.copyText(text);
}

void SupportActions::openFeedbackEmail()
{
    const Services& given = state_->services;
    const FeedbackMessage message = FeedbackMessage::make(productName(given.settings()), given.buildInfo(), given.system());
    send(PreparedEmail{given.supportEmailAddress, message.subject(), message.body()});
}

void SupportActions::openProblemReportEmail()
{
    const Services& given = state_->services;
    // Each report gets a fresh ID and the current time.
    const ProblemReport report =
        ProblemReport::make(given.buildInfo(), given.system(), given.makeReportID(), given.now());
    send(PreparedEmail{given.supportEmailAddress, report.subject(), report.emailBody()});
}

void SupportActions::send(const PreparedEmail& email)
{
    // The fallback owns a copy of the e-mail and the shared State, so it can run after this call
    // returns and after this object is gone.
    auto offer = [state = state_, email] {
        state->offerToCopy(std::string(kEmailNotOpenedTitle),
                           "You can copy the prepared email and send it to " + email.recipient + ".", "Copy Email",
                           emailClipboardText(email));
    };
    const std::optional<std::string> link = supportMailtoURL(email);
    // With no mailto link, the copy offer appears at once without asking the opener.
    if (!link) {
        offer();
        return;
    }
    state_->services.opener.open(*link, [offer = std::move(offer)](bool opened) {
        if (!opened)
            offer();
    });
}

void SupportActions::openAppStoreReviewPage()
{
    const std::string webLink = appStoreReviewWebURL(state_->services.appStoreAppID);
    auto openWebLink = [state = state_, webLink] {
        state->services.opener.open(webLink, [state, webLink](bool opened) {
            if (opened)
                return;
            AppLog::Category::logReviewLinkNotOpened(webLink);
            state->offerToCopy("Couldn’t Open the App Store",
                               "You can copy the link to the review page and open it yourself.", "Copy Link", webLink);
        });
    };
    // The chain runs in the opener's callbacks, each step holding the shared State, so it carries
    // on even after this object is destroyed.
    state_->services.opener.open(appStoreReviewURL(state_->services.appStoreAppID),
                                 [openWebLink = std::move(openWebLink)](bool opened) {
                                     if (!opened)
                                         openWebLink();
                                 });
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
    // Without a clipboard nothing happens; the clipboard is cleared before the text is set.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
    }
}

} // namespace tovalune
