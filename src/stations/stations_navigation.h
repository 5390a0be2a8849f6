#pragma once

// Requests to the Radio Stations window: show the directory browser, or open the add sheet.
// A new request id makes a repeated request for the same destination distinct. The shell
// keeps one for the whole run; the window handles a request when first shown and on every
// change. Main thread only.

#include <QObject>
#include <QUuid>

#include <optional>

namespace tovalune::stations {

class StationsNavigation final : public QObject {
    Q_OBJECT

public:
    enum class Destination { discover, manualAdd };

    struct Request {
        Destination destination;
        QUuid requestID;

        friend bool operator==(const Request&, const Request&) = default;
    };

    using QObject::QObject;

    const std::optional<Request>& request() const { return request_; }
    void setRequest(std::optional<Request> request);
    // A request for `destination` with a fresh id.
    void post(Destination destination);
    // Clears the pending request only while it is still `handled`: a newer one stays.
    void clear(const Request& handled);

Q_SIGNALS:
    void requestChanged();

private:
    std::optional<Request> request_;
};

}  // namespace tovalune::stations
