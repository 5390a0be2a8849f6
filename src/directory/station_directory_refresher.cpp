/*
 * Runs passes that refresh the directory details of stored stations, one look-up at a time.
 * refresh() records a Pass as current_ and posts run(), which fetches every station in sort order.
 * continuePass() walks the list from pass->next and skips stations that are not due; each
 * look-up's completion writes its result and calls continuePass() again, so the loop resumes
 * across asynchronous answers. A pass ends in finish(), which clears current_ only if it still
 * holds that pass, so an old pass cannot end a newer one.
 */
#include "directory/station_directory_refresher.h"

#include <vector>

#include "library/log/app_log.h"
#include "library/model_context.h"
#include "library/radio_station.h"

namespace tovalune {

struct StationDirectoryRefresher::Pass {
  bool force = false;
  CancellationSource cancellation;
  std::vector<std::shared_ptr<RadioStation>> stations;
  // The index of the next station to examine. It is advanced before the look-up, so a resumed pass
  // never repeats a station.
  std::size_t next = 0;
};

std::shared_ptr<StationDirectoryRefresher> StationDirectoryRefresher::create(ModelContext& context,
                                                                             StationDirectoryLookup& lookup,
                                                                             MainThread& mainThread,
                                                                             const WallClock& clock) {
  // Only create() can supply the private ConstructionKey. Making the object through make_shared is
  // what lets weak_from_this() and shared_from_this() work.
  return std::make_shared<StationDirectoryRefresher>(ConstructionKey{}, context, lookup, mainThread, clock);
}

StationDirectoryRefresher::StationDirectoryRefresher(ConstructionKey, ModelContext& context,
                                                     StationDirectoryLookup& lookup, MainThread& mainThread,
                                                     const WallClock& clock)
    : context_(context), lookup_(lookup), mainThread_(mainThread), clock_(clock) {}

void StationDirectoryRefresher::refresh(bool force) {
  // A request made while a pass is current is dropped, even a forced one.
  if (current_) return;
  auto pass = std::make_shared<Pass>();
  pass->force = force;
  current_ = pass;
  // Held weakly until the pass starts; the pass's continuations then hold it strongly.
  mainThread_.postWeak<StationDirectoryRefresher>(weak_from_this(),
                                                  [pass](StationDirectoryRefresher& self) { self.run(pass); });
}

void StationDirectoryRefresher::cancel() {
  if (!current_) return;
  current_->cancellation.cancel();
  // current_ is cleared at once, so a new refresh() can start before the old pass's look-up
  // answers. When it does answer, finish() sees a different pass and leaves current_ alone.
  current_.reset();
}

void StationDirectoryRefresher::run(const std::shared_ptr<Pass>& pass) {
  // This covers a cancel() made between refresh() and the posted run().
  if (pass->cancellation.isCancelled()) return;
  FetchDescriptor<RadioStation> descriptor;
  descriptor.sortBy = {RadioStation::Property::sortOrder.ascending()};
  auto stations = context_.fetch(descriptor);
  // When the fetch fails, the pass ends without writing anything, so every station stays due.
  if (!stations) {
    finish(pass);
    return;
  }
  pass->stations = std::move(stations).value();
  continuePass(pass);
}

void StationDirectoryRefresher::continuePass(const std::shared_ptr<Pass>& pass) {
  while (pass->next < pass->stations.size()) {
    const std::shared_ptr<RadioStation> station = pass->stations[pass->next++];
    if (!isDue(*station, pass->force)) continue;
    if (pass->cancellation.isCancelled()) {
      finish(pass);
      return;
    }
    // When a look-up has started, the loop stops here and its completion resumes it. Otherwise the
    // loop moves straight on to the next station.
    if (refreshStation(pass, station)) return;
  }
  finish(pass);
}

bool StationDirectoryRefresher::isDue(const RadioStation& station, bool force) const {
  if (force) return true;
  const auto refreshedAt = station.directoryRefreshedAt();
  // A station never refreshed is due. One refreshed 25 hours ago is due, since that is at least
  // the 24-hour interval.
  return !refreshedAt || platform::toStoreDate(clock_.now()) - *refreshedAt >= kRefreshInterval;
}

bool StationDirectoryRefresher::refreshStation(const std::shared_ptr<Pass>& pass,
                                               const std::shared_ptr<RadioStation>& station) {
  const platform::PersistentIdentifier id = station->persistentModelID();
  const std::string name = station->name();
  // The completion holds the refresher and the pass strongly, so both live until the answer
  // arrives.
  auto done = [self = shared_from_this(), pass, id, name](DirectoryResult<std::optional<RadioBrowserStation>> found) {
    // A cancelled pass writes nothing more: its owner may be going away.
    if (pass->cancellation.isCancelled()) return self->finish(pass);
    // A failed look-up is logged and skipped. Its refresh date is not set, so the next pass tries
    // it again.
    if (!found) {
      AppLog::Category::logDirectoryRefreshFailure(name, [&found] { return found.error().errorDescription(); });
      return self->continuePass(pass);
    }
    // The user may have deleted the station while the look-up ran.
    if (const auto current = self->context_.model<RadioStation>(id)) {
      // The date is set even when the directory does not know the station, so an unknown station
      // is not asked about again within the interval.
      current->setDirectoryRefreshedAt(platform::toStoreDate(self->clock_.now()));
      if (const auto& record = found.value()) current->applyDirectoryDetails(*record, platform::toStoreDate(self->clock_.now()));
      // A failed save is only logged; the pass goes on.
      if (const auto saved = self->context_.save(); !saved) {
        AppLog::Category::logDirectoryRefreshFailure(name, [&saved] { return saved.error().localizedDescription(); });
      }
    }
    self->continuePass(pass);
  };

  const auto uuid = station->directoryStationUUID();
  // An empty identifier counts as none, and the look-up falls back to the stream address.
  if (uuid && !uuid->empty()) {
    lookup_.stationByUUID(*uuid, pass->cancellation.token(), std::move(done));
    return true;
  }
  if (const auto url = station->streamURL()) {
    lookup_.stationByStreamURL(*url, name, pass->cancellation.token(), std::move(done));
    return true;
  }
  // Nothing to look it up by: left as it is, and due again next time.
  return false;
}

void StationDirectoryRefresher::finish(const std::shared_ptr<Pass>& pass) {
  if (current_ == pass) current_.reset();
}

}  // namespace tovalune
