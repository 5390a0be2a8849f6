/*
 * Builds the alert shown when saving stations fails, and keeps at most one open per object. A
 * later failure replaces the text of the open alert in place, and closing the alert clears the
 * stored error and releases the handle.
 */
#include "stations/save_error_alert.h"

#include <QObject>

namespace tovalune::stations {

platform::WindowAlert SaveErrorAlert::alert(const std::optional<std::string>& error)
{
    return platform::WindowAlert{
        QObject::tr("Could Not Save Stations").toStdString(),
        error && !error->empty() ? *error : QObject::tr("Unknown error").toStdString(),
        {platform::WindowAlertButton{QObject::tr("OK").toStdString(), platform::WindowAlertButton::Role::cancel}}};
}

void SaveErrorAlert::show(platform::WindowAlertPresenter& alerts, QWidget& window, std::string error)
{
    error_ = std::move(error);
    if (open_) {
        open_->update(alert(error_));
        return;
    }
    open_ = alerts.open(window, alert(error_), [this](std::optional<std::size_t>) {
        error_.reset();
        // Moving the handle out empties open_ at once, so the next show() opens a new alert; the
        // moved handle is released when the callback returns.
        auto closed = std::move(open_);
    });
}

}  // namespace tovalune::stations
