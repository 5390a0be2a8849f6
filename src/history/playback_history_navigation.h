#pragma once

// Requests to the Playback History window: show and select one history entry. A new
// request id makes a repeated request for the same entry distinct. Main thread only.

#include <QObject>
#include <QUuid>

#include <optional>

#include "platform/store/persistent_identifier.h"

namespace tovalune {

class PlaybackHistoryNavigation final : public QObject {
  Q_OBJECT

 public:
  struct FocusRequest {
    platform::PersistentIdentifier trackID;
    QUuid requestID;

    friend bool operator==(const FocusRequest&, const FocusRequest&) = default;
  };

  using QObject::QObject;

  const std::optional<FocusRequest>& focusRequest() const { return focusRequest_; }
  // A request for this entry with a new request id.
  void post(const platform::PersistentIdentifier& trackID);
  // Clears the pending request only while it is still `request`: a newer one stays.
  void consume(const FocusRequest& request);

 Q_SIGNALS:
  void focusRequestChanged();

 private:
  void setFocusRequest(std::optional<FocusRequest> request);

  std::optional<FocusRequest> focusRequest_;
};

}  // namespace tovalune
