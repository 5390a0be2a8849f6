#pragma once

// The two look-ups the daily refresher asks of the directory. The directory client is
// the real one; tests script another.

#include <functional>
#include <optional>
#include <string>

#include "concurrency/cancellable_worker.h"
#include "directory/radio_browser_client_error.h"
#include "library/radio_browser_station.h"
#include "net/url.h"

namespace tovalune {

class StationDirectoryLookup {
 public:
  // The record, nothing when the directory does not know the station, or the failure.
  using StationCompletion = std::function<void(DirectoryResult<std::optional<RadioBrowserStation>>)>;

  virtual ~StationDirectoryLookup() = default;

  // Both report later on the main thread, never inside the call.
  virtual void stationByUUID(const std::string& uuid, CancellationToken cancellation, StationCompletion done) = 0;
  // Among several records for the address, the preferred one whose name matches `name`.
  virtual void stationByStreamURL(const net::Url& url, const std::string& name, CancellationToken cancellation,
                                  StationCompletion done) = 0;
};

}  // namespace tovalune
