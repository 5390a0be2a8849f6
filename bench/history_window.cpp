// The Playback History window over stores of 100, 10,000 and 100,000 entries: from show to
// the first painted list and to the applied summary, and the summary itself (time and peak
// memory per 10,000 entries, read as values and, for comparison, as whole entries); each
// also as a ratio to the 100-entry figure (the goal: 100,000 within 1.5 times that).

#include <benchmark/benchmark.h>

#include <QEvent>

#include <malloc.h>
#include <QTreeView>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "concurrency/qt_main_thread.h"
#include "history/favorites_playlist_action.h"
#include "history/playback_history_navigation.h"
#include "history/playback_history_presentation.h"
#include "history/playback_history_view.h"
#include "history/track_artwork_tiles.h"
#include "history_bench_library.h"
#include "recognition/artwork/image_loader_options.h"
#include "recognition/artwork/station_logo_loader.h"
#include "recognition/artwork/track_artwork_loader.h"
#include "recognition/destinations/distinct_station_names.h"

namespace tovalune::bench {
namespace {

// Entry count passed to ratioToBaseline as the baseline, so each ratio compares a figure with the
// one measured over the 100-entry store.
constexpr int kBaseline = 100;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::unique_ptr<HistoryStores>& storesSlot() {
  static std::unique_ptr<HistoryStores> stores;
  return stores;
}

// Makes the stores on first use and keeps them for every later benchmark; the pointer sits in
// storesSlot so main can drop them.
HistoryStores& stores() {
  if (!storesSlot()) storesSlot() = std::make_unique<HistoryStores>();
  return *storesSlot();
}

// Calls back on the first paint of the watched widget.
class PaintWatch final : public QObject {
 public:
  // Set by any Paint event on the watched object and never cleared, so a new PaintWatch is needed
  // for each window.
  bool painted = false;

 protected:
  // Forwards to the base filter, which lets every event through, so watching never changes what
  // the viewport paints.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
};

// The button is never pressed while measuring.
class IdleFavoritesAction final : public FavoritesPlaylistAction {
 public:
  // Does nothing and never calls the completion.
  void run(const PlayedTracks&, Done) override {}
};

// Keeps the event loop turning in slices of up to 5 ms until the condition holds. After 60 seconds
// it stops without reporting anything, so the elapsed time still counts.
void waitFor(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!condition() && Clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void showWindow(benchmark::State& state) {
  startApplication();
  const int entries = static_cast<int>(state.range(0));
  auto container = stores().open(entries);
  if (!container) return state.SkipWithError("no store");
  PlaybackHistoryNavigation navigation;
  QtMainThread mainThread;
  SilentAlerts alerts;
  recognition::TrackArtworkLoader artworkLoader{recognition::ImageLoaderOptions{}};
  recognition::StationLogoLoader logoLoader{recognition::ImageLoaderOptions{}};
  TrackArtworkTiles tiles{artworkLoader, logoLoader};
  IdleFavoritesAction appleMusic;

  double toList = 0;
  double toSummary = 0;
  for (auto _ : state) {
    // Taken before the view is built, so construction counts in both figures.
    const auto start = Clock::now();
    // A new view for each iteration, destroyed at the end of it, so nothing loaded for one window
    // carries over to the next.
    PlaybackHistoryView view(PlaybackHistoryView::Services{
        container, navigation, mainThread, tiles, alerts, appleMusic, [](const net::Url&, platform::UrlOpener::Completion done) { if (done) done(true); },
        [] { return std::string(); }, [] { return platform::toStoreDate(std::chrono::system_clock::now()); }});
    PaintWatch watch;
    // Installed before show() so the first paint of the list's viewport cannot be missed.
    view.list().view().viewport()->installEventFilter(&watch);
    bool applied = false;
    // Connected before show() for the same reason: a summary applied during show must still set
    // the flag.
    QObject::connect(&view, &PlaybackHistoryView::summaryApplied, [&] { applied = true; });
    view.show();
    waitFor([&] { return watch.painted; });
    toList += millisecondsSince(start);
    waitFor([&] { return applied; });
    // Measured from the same start, so this includes the time to the list. If the summary was
    // applied before the paint, the second wait returns at once.
    toSummary += millisecondsSince(start);
  }
  const double list = toList / double(state.iterations());
  const double summary = toSummary / double(state.iterations());
  state.counters["ms_show_to_list"] = list;
  state.counters["ms_show_to_summary"] = summary;
  state.counters["list_ratio_to_100"] = ratioToBaseline("list", entries, kBaseline, list);
  state.counters["summary_ratio_to_100"] = ratioToBaseline("summary", entries, kBaseline, summary);
}

// The peak resident set of the process in kB since the last reset.
long peakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The text after "VmHWM:" is padding, the number and " kB". std::stol skips the padding and
    // stops at the space, so "VmHWM:   123456 kB" gives 123456. If the line is absent the result
    // is 0.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Freed memory goes back to the system first, so that the peak shows what one load takes.
void resetPeakResident() {
  ::malloc_trim(0);
  // Writing 5 to this Linux proc file resets the peak resident size to the current one. Trimming
  // first lowers that starting point.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The summary as loaded before values could be fetched alone: whole entries.
PlaybackHistoryView::HistorySummary summaryFromEntries(ModelContainer& container) {
  auto context = container.makeContext();
  // An empty summary when no context or fetch is available, so the timing still runs but reports
  // no stations.
  if (!context) return {};
  // No predicate, so every entry is fetched whole, in history order.
  FetchDescriptor<PlayedTrack> descriptor;
  descriptor.sortBy = PlayedTrack::historySortDescriptors();
  auto fetched = (*context)->fetch(descriptor);
  if (!fetched) return {};
  return {recognition::distinctStationNames(*fetched), PlaybackHistoryPresentation::mixesDevices(*fetched)};
}

void loadSummary(benchmark::State& state, bool fromEntries) {
  startApplication();
  const int entries = static_cast<int>(state.range(0));
  auto container = stores().open(entries);
  if (!container) return state.SkipWithError("no store");
  double millis = 0;
  long peak = 0;
  std::size_t stations = 0;
  for (auto _ : state) {
    resetPeakResident();
    // The peak is taken as the rise over this figure, and the largest rise of any iteration is
    // kept.
    const long before = residentKilobytes();
    const auto start = Clock::now();
    const auto summary = fromEntries ? summaryFromEntries(*container) : PlaybackHistoryView::loadSummary(*container);
    millis += millisecondsSince(start);
    peak = std::max(peak, peakResidentKilobytes() - before);
    stations = summary.stationNames.size();
  }
  // Mean time scaled to 10,000 entries. For example, 50 ms over 100,000 entries gives 5 ms, while
  // 1 ms over 100 entries gives 100 ms.
  const double per10k = millis / double(state.iterations()) * 10'000.0 / entries;
  const double peakPer10k = double(peak) * 10'000.0 / entries;
  const std::string name = fromEntries ? "entries" : "values";
  state.counters["stations"] = double(stations);
  state.counters["ms_per_10k_entries"] = per10k;
  state.counters["peak_kB_per_10k_entries"] = peakPer10k;
  // Only the time gets a ratio, and memory is reported per 10,000 entries alone.
  state.counters["ms_ratio_to_100"] = ratioToBaseline(name + "-ms", entries, kBaseline, per10k);
}

}  // namespace
}  // namespace tovalune::bench

using namespace tovalune::bench;

// Each argument is the number of entries in the opened store.
BENCHMARK(showWindow)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadSummary, values, false)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadSummary, entries, true)->Arg(100)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The callback given to runBenchmarks drops the stores held by storesSlot.
  return runBenchmarks(argc, argv, [] { storesSlot().reset(); });
}
