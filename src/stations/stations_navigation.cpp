/*
 * Stores one pending request and emits requestChanged on every set, even an unchanged one. clear
 * compares the whole request, id included, so a request posted later survives.
 */
#include "stations/stations_navigation.h"

#include <utility>

namespace tovalune::stations {

void StationsNavigation::setRequest(std::optional<Request> request)
{
    request_ = std::move(request);
    Q_EMIT requestChanged();
}

void StationsNavigation::post(Destination destination)
{
    setRequest(Request{destination, QUuid::createUuid()});
}

void StationsNavigation::clear(const Request& handled)
{
    if (request_ == handled)
        setRequest(std::nullopt);
}

}  // namespace tovalune::stations
