#include "stations/save_error_alert.h"

#include <QObject>

namespace tovalune::stations {

platform::WindowAlert saveErrorAlert(const std::optional<std::string>& error)
{
    return platform::WindowAlert{
        QObject::tr("Could Not Save Stations").toStdString(),
        error && !error->empty() ? *error : QObject::tr("Unknown error").toStdString(),
        {platform::WindowAlertButton{QObject::tr("OK").toStdString(), platform::WindowAlertButton::Role::cancel}}};
}

}  // namespace tovalune::stations
