// The History list over stores of 10,000, 50,000 and 100,000 entries: building it (fetch,
// filter, day sections, model) per shown row, scrolling a page top to bottom per painted
// row with artwork cached and not, the latency of each keystroke of a six-letter search,
// and the favourites; each also as a ratio to the 10,000-entry figure.

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "concurrency/qt_main_thread.h"
#include "history/history_list_content.h"
#include "history/playback_history_list.h"
#include "history/playback_history_navigation.h"
#include "history/track_artwork_tiles.h"
#include "history_bench_library.h"
#include "library/live_query.h"
#include "recognition/artwork/image_loader_options.h"
#include "recognition/artwork/station_logo_loader.h"
#include "recognition/artwork/track_artwork_loader.h"

namespace tovalune::bench {
namespace {

constexpr int kBaseline = 10'000;

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::unique_ptr<ArtworkServer>& serverSlot() {
  static std::unique_ptr<ArtworkServer> server;
  return server;
}

std::unique_ptr<HistoryStores>& storesSlot() {
  static std::unique_ptr<HistoryStores> stores;
  return stores;
}

HistoryStores& stores() {
  if (!serverSlot()) serverSlot() = std::make_unique<ArtworkServer>();
  if (!storesSlot()) storesSlot() = std::make_unique<HistoryStores>(serverSlot()->baseURL());
  return *storesSlot();
}

// A History list over one store, with loaders of its own (their caches start empty).
struct ListBench {
  explicit ListBench(int entries) : container(stores().open(entries)) {
    if (container) remake();
  }

  // A new list with new tiles and loaders: nothing cached, nothing asked for yet.
  void remake() {
    list.reset();
    tiles.reset();
    artworkLoader = std::make_unique<recognition::TrackArtworkLoader>(recognition::ImageLoaderOptions{});
    logoLoader = std::make_unique<recognition::StationLogoLoader>(recognition::ImageLoaderOptions{});
    tiles = std::make_unique<TrackArtworkTiles>(*artworkLoader, *logoLoader);
    QObject::connect(tiles.get(), &TrackArtworkTiles::tileChanged, [this] { ++tilesChanged; });
    list = std::make_unique<PlaybackHistoryList>(PlaybackHistoryList::Services{
        *container, navigation, mainThread, *tiles, alerts, [](const net::Url&, platform::UrlOpener::Completion done) { if (done) done(true); }});
    list->resize(820, 560);
    // As the window does: its favourites query feeds the hearts and the favourites view.
    if (!favorites) favorites = std::make_unique<LiveQuery<PlayedTrack>>(*container, favoritesDescriptor());
    list->setFavoritedEntries(favorites->results());
  }

  static FetchDescriptor<PlayedTrack> favoritesDescriptor() {
    FetchDescriptor<PlayedTrack> descriptor;
    descriptor.predicate = favoritesPredicate();
    descriptor.sortBy = PlayedTrack::historySortDescriptors();
    return descriptor;
  }

  void setState(StationSelection selection, std::string searchText, std::size_t limit) {
    PlaybackHistoryListState listState;
    listState.selection = std::move(selection);
    listState.searchText = std::move(searchText);
    listState.limit = limit;
    list->setState(listState);
  }

  std::shared_ptr<ModelContainer> container;
  PlaybackHistoryNavigation navigation;
  QtMainThread mainThread;
  SilentAlerts alerts;
  std::unique_ptr<recognition::TrackArtworkLoader> artworkLoader;
  std::unique_ptr<recognition::StationLogoLoader> logoLoader;
  std::unique_ptr<TrackArtworkTiles> tiles;
  std::unique_ptr<LiveQuery<PlayedTrack>> favorites;
  std::unique_ptr<PlaybackHistoryList> list;
  int tilesChanged = 0;
};

void buildList(benchmark::State& state) {
  startApplication();
  const int entries = static_cast<int>(state.range(0));
  const auto limit = static_cast<std::size_t>(state.range(1));
  ListBench bench(entries);
  if (!bench.list) return state.SkipWithError("no store");
  double micros = 0;
  std::size_t shown = 0;
  std::size_t round = 0;
  for (auto _ : state) {
    // A new limit replaces the query, as "Show Older Plays" does.
    const auto start = Clock::now();
    bench.setState(StationSelection::all(), {}, limit + (round++ % 2));
    micros += microsecondsSince(start);
    shown = bench.list->visibleTracks().size();
  }
  const double perRow = micros / double(state.iterations()) / double(std::max<std::size_t>(shown, 1));
  state.counters["shown_rows"] = double(shown);
  state.counters["us_per_shown_row"] = perRow;
  state.counters["ratio_to_10k"] = ratioToBaseline("build" + std::to_string(limit), entries, kBaseline, perRow);
}

// Rows whose rectangle meets the viewport.
int paintedRows(QTreeView& tree) {
  int rows = 0;
  const int height = tree.viewport()->height();
  for (QModelIndex index = tree.indexAt(QPoint(1, 0)); index.isValid() && tree.visualRect(index).top() < height;
       index = tree.indexBelow(index)) {
    ++rows;
  }
  return rows;
}

// One page scrolled from top to bottom, a viewport's height at a time, painting each step.
double scrollOnce(QTreeView& tree, int& rows) {
  QScrollBar& bar = *tree.verticalScrollBar();
  double micros = 0;
  for (int value = 0;; value += bar.pageStep()) {
    bar.setValue(std::min(value, bar.maximum()));
    const auto start = Clock::now();
    tree.viewport()->repaint();
    micros += microsecondsSince(start);
    rows += paintedRows(tree);
    if (value >= bar.maximum()) break;
  }
  return micros;
}

void scrollList(benchmark::State& state) {
  startApplication();
  const int entries = static_cast<int>(state.range(0));
  const bool cached = state.range(1) != 0;
  ListBench bench(entries);
  if (!bench.list) return state.SkipWithError("no store");
  bench.list->show();
  if (cached) {
    // One pass asks for every thumbnail; then wait until the answers stop coming.
    int rows = 0;
    scrollOnce(bench.list->view(), rows);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    int seen = -1;
    while (Clock::now() < deadline && seen != bench.tilesChanged) {
      seen = bench.tilesChanged;
      const auto quiet = Clock::now() + std::chrono::milliseconds(300);
      while (Clock::now() < quiet) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
  double micros = 0;
  int rows = 0;
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      bench.remake();
      bench.list->show();
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      state.ResumeTiming();
    }
    micros += scrollOnce(bench.list->view(), rows);
  }
  const double perRow = micros / double(std::max(rows, 1));
  state.counters["us_per_painted_row"] = perRow;
  state.counters["ratio_to_10k"] =
      ratioToBaseline(cached ? "scroll-cached" : "scroll-uncached", entries, kBaseline, perRow);
}

// Types the term a letter at a time; each letter replaces the query and rebuilds the rows.
void typeSearch(benchmark::State& state, const std::string& term) {
  startApplication();
  const int entries = static_cast<int>(state.range(0));
  ListBench bench(entries);
  if (!bench.list) return state.SkipWithError("no store");
  double total = 0;
  double slowest = 0;
  std::size_t keystrokes = 0;
  std::size_t shown = 0;
  // By the needle's length: one letter, two, three or more (the index serves only these).
  double byLength[3] = {0, 0, 0};
  std::size_t keystrokesByLength[3] = {0, 0, 0};
  for (auto _ : state) {
    for (std::size_t length = 1; length <= term.size(); ++length) {
      const auto start = Clock::now();
      bench.setState(StationSelection::all(), term.substr(0, length), kHistoryPageSize);
      const double micros = microsecondsSince(start);
      total += micros;
      slowest = std::max(slowest, micros);
      ++keystrokes;
      byLength[std::min<std::size_t>(length, 3) - 1] += micros;
      ++keystrokesByLength[std::min<std::size_t>(length, 3) - 1];
      shown = bench.list->visibleTracks().size();
    }
    bench.setState(StationSelection::all(), {}, kHistoryPageSize);
  }
  const double mean = total / double(keystrokes) / 1000.0;
  state.counters["ms_per_keystroke"] = mean;
  state.counters["ms_slowest_keystroke"] = slowest / 1000.0;
  for (std::size_t i = 0; i < 3; ++i) {
    const char* const names[] = {"ms_1_letter", "ms_2_letters", "ms_3_or_more"};
    state.counters[names[i]] = byLength[i] / double(std::max<std::size_t>(keystrokesByLength[i], 1)) / 1000.0;
  }
  state.counters["shown_rows_at_end"] = double(shown);
  state.counters["ratio_to_10k"] = ratioToBaseline("type-" + term, entries, kBaseline, mean);
}

// The first keystroke after the recorder saved a new entry through a context of its own:
// the store changed under the list's connection since its last search.
void typeAfterChange(benchmark::State& state) {
  startApplication();
  const int entries = static_cast<int>(state.range(0));
  ListBench bench(entries);
  if (!bench.list) return state.SkipWithError("no store");
  auto recorder = bench.container->makeContext();
  if (!recorder.ok()) return state.SkipWithError("no context");
  bench.setState(StationSelection::all(), "s", kHistoryPageSize);
  double micros = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.setState(StationSelection::all(), {}, kHistoryPageSize);
    (*recorder)->insert(PlayedTrack::make(PlayedTrack::Fields{
        .displayTitle = "Newest Song " + std::to_string(++round),
        .stationName = "Station 1",
        .firstHeardAt = platform::toStoreDate(std::chrono::system_clock::now()),
        .sequenceNumber = entries + round,
    }));
    if (!(*recorder)->save().ok()) return state.SkipWithError("save failed");
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    state.ResumeTiming();
    const auto start = Clock::now();
    bench.setState(StationSelection::all(), "s", kHistoryPageSize);
    micros += microsecondsSince(start);
  }
  state.counters["ms_first_keystroke"] = micros / double(state.iterations()) / 1000.0;
}

void showFavorites(benchmark::State& state) {
  startApplication();
  const int entries = static_cast<int>(state.range(0));
  ListBench bench(entries);
  if (!bench.list) return state.SkipWithError("no store");
  double micros = 0;
  double searchMicros = 0;
  double fetchMicros = 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    bench.setState(StationSelection::favorites(), {}, kHistoryPageSize);
    micros += microsecondsSince(start);
    shown = bench.list->visibleTracks().size();
    // A keystroke in the favourites' search.
    const auto keystroke = Clock::now();
    bench.setState(StationSelection::favorites(), "s", kHistoryPageSize);
    searchMicros += microsecondsSince(keystroke);
    bench.setState(StationSelection::all(), {}, kHistoryPageSize);
    // What the window pays once when it opens and again after each change to the store.
    const auto fetch = Clock::now();
    bench.favorites->refresh();
    fetchMicros += microsecondsSince(fetch);
  }
  const double ms = micros / double(state.iterations()) / 1000.0;
  state.counters["favorites_shown"] = double(shown);
  state.counters["ms_per_build"] = ms;
  state.counters["ms_per_keystroke"] = searchMicros / double(state.iterations()) / 1000.0;
  state.counters["ms_window_fetch"] = fetchMicros / double(state.iterations()) / 1000.0;
  state.counters["ratio_to_10k"] = ratioToBaseline("favorites", entries, kBaseline, ms);
}

void sizes(benchmark::internal::Benchmark* bench, std::vector<std::int64_t> second) {
  for (const std::int64_t entries : {10'000, 50'000, 100'000}) {
    for (const std::int64_t value : second) bench->Args({entries, value});
  }
}

}  // namespace
}  // namespace tovalune::bench

using namespace tovalune::bench;

BENCHMARK(buildList)->Apply([](auto* b) { sizes(b, {300, 30'000}); })->Unit(benchmark::kMillisecond);
BENCHMARK(scrollList)->Apply([](auto* b) { sizes(b, {1, 0}); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typeSearch, often, std::string("summer"))
    ->Apply([](auto* b) { sizes(b, {0}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typeSearch, nothing, std::string("zqxjvw"))
    ->Apply([](auto* b) { sizes(b, {0}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(typeAfterChange)->Apply([](auto* b) { sizes(b, {0}); })->Unit(benchmark::kMillisecond);
BENCHMARK(showFavorites)->Apply([](auto* b) { sizes(b, {0}); })->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    storesSlot().reset();
    serverSlot().reset();
  });
}
