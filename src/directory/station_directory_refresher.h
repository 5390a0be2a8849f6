#pragma once

// Keeps the directory details of the stored stations fresh: a pass looks every station
// up in the directory at most once a day (by directory identifier, else by stream
// address and name) and writes what it finds. One pass at a time, one look-up at a
// time, all on the main thread; a request made while a pass runs is dropped.

#include <chrono>
#include <memory>

#include "concurrency/cancellable_worker.h"
#include "concurrency/clock.h"
#include "concurrency/main_thread.h"
#include "directory/station_directory_lookup.h"

namespace tovalune {

class ModelContext;
class RadioStation;

class StationDirectoryRefresher final : public std::enable_shared_from_this<StationDirectoryRefresher> {
  struct ConstructionKey {};

 public:
  // A station is due again once its last refresh is this old.
  static constexpr std::chrono::seconds kRefreshInterval{86'400};

  // `context`, `lookup` and `mainThread` must outlive every pass: cancel() the pass
  // before they go.
  static std::shared_ptr<StationDirectoryRefresher> create(ModelContext& context, StationDirectoryLookup& lookup,
                                                           MainThread& mainThread,
                                                           const WallClock& clock = WallClock::system());
  StationDirectoryRefresher(ConstructionKey, ModelContext& context, StationDirectoryLookup& lookup,
                            MainThread& mainThread, const WallClock& clock);

  // Starts a pass on the main thread unless one is running; `force` looks up every
  // station whatever its last refresh. Returns at once.
  void refresh(bool force);
  bool isRunning() const { return current_ != nullptr; }
  // Ends the running pass: no further look-up starts and nothing more is written.
  void cancel();

 private:
  struct Pass;

  void run(const std::shared_ptr<Pass>& pass);
  void continuePass(const std::shared_ptr<Pass>& pass);
  // False when the station has nothing to be looked up by.
  bool refreshStation(const std::shared_ptr<Pass>& pass, const std::shared_ptr<RadioStation>& station);
  void finish(const std::shared_ptr<Pass>& pass);
  bool isDue(const RadioStation& station, bool force) const;

  ModelContext& context_;
  StationDirectoryLookup& lookup_;
  MainThread& mainThread_;
  const WallClock& clock_;
  std::shared_ptr<Pass> current_;
};

}  // namespace tovalune
