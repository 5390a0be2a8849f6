// Find Stations' result list from 100 records (a real answer) to 50,000 (costs must stay
// per row): the answer to the list on screen (decode, group, model reset, first paint),
// the paint cost per row while scrolling, the memory per listed row, and the completing
// field's filter per keystroke over 250 and 10,000 suggestions. Offscreen Qt. Prints
// microseconds per row and the ratio to the smallest case.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <malloc.h>
#ifdef __SANITIZE_ADDRESS__
// The sanitizer's allocator keeps the count that mallinfo2() cannot see.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "directory/directory_records.h"
#include "directory/radio_browser_station_group.h"
#include "stations/directory_result_delegate.h"
#include "stations/directory_result_model.h"
#include "stations/suggestion_filter.h"

namespace {

using nlohmann::json;
using namespace tovalune;
using namespace tovalune::stations;

constexpr QSize kListSize{620, 560};

json realAnswer()
{
    std::ifstream file(std::string(TOVALUNE_DIRECTORY_FIXTURES) + "/stations_topclick.json");
    std::stringstream content;
    content << file.rdbuf();
    return json::parse(content.str());
}

// `count` records: the real ones, then each again as a station of its own host. Logos are
// left out so that no row fetches one; the placeholder is drawn instead.
std::string answer(std::size_t count)
{
    const json real = realAnswer();
    json records = json::array();
    for (std::size_t i = 0; records.size() < count; ++i) {
        json element = real.at(i % real.size());
        element["favicon"] = "";
        if (i >= real.size()) {
            element["stationuuid"] = element["stationuuid"].get<std::string>() + "-" + std::to_string(i);
            element["name"] = "Station " + std::to_string(i) + " " + element["name"].get<std::string>();
            element["url"] = element["url_resolved"] = "http://s" + std::to_string(i) + ".example.org/live";
            element["homepage"] = "https://www.example" + std::to_string(i) + ".org/";
        }
        records.push_back(std::move(element));
    }
    return records.dump();
}

const std::string& cachedAnswer(std::size_t count)
{
    static std::map<std::size_t, std::string> answers;
    auto& body = answers[count];
    if (body.empty())
        body = answer(count);
    return body;
}

std::vector<RadioBrowserStationGroup> groups(std::size_t count)
{
    const auto records = decodeStations(cachedAnswer(count));
    return RadioBrowserStationGroup::group(records.value(), "", std::chrono::system_clock::now(), "en_US");
}

struct ResultList {
    DirectoryResultModel model;
    QListView list;
    DirectoryResultDelegate* delegate;
    QImage canvas{kListSize, QImage::Format_ARGB32_Premultiplied};

    ResultList()
    {
        list.setModel(&model);
        list.setUniformItemSizes(true);
        list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        delegate = new DirectoryResultDelegate(model, {}, list);
        list.setItemDelegate(delegate);
        list.resize(kListSize);
        list.show();
    }
    void paint() { list.viewport()->render(&canvas); }
};

// Per-row cost of each benchmark by size, for the ratios printed at the end.
std::map<std::string, std::map<std::int64_t, double>>& perRowCosts()
{
    static std::map<std::string, std::map<std::int64_t, double>> costs;
    return costs;
}

using Clock = std::chrono::steady_clock;

// Bytes in use on the heap; the sanitizer's own count in sanitized builds.
std::size_t allocatedBytes()
{
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#else
    malloc_trim(0);
    return mallinfo2().uordblks;
#endif
}

// Records the cost per row of the loop that started at `start`, and shows it as a counter.
void reportPerRow(benchmark::State& state, const char* benchmark, Clock::time_point start, double rows,
                  const char* name)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double perRow = seconds / static_cast<double>(state.iterations()) / rows;
    state.counters[name] = perRow * 1e6;
    perRowCosts()[benchmark][state.range(0)] = perRow;
}

void BM_AnswerToListShown(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    cachedAnswer(count);
    ResultList shown;
    const auto start = Clock::now();
    for (auto _ : state) {
        shown.model.setResults({});
        shown.model.setResults(groups(count));
        shown.paint();
    }
    reportPerRow(state, __func__, start, static_cast<double>(shown.model.rowCount()), "us_per_row");
    state.counters["rows"] = shown.model.rowCount();
}
BENCHMARK(BM_AnswerToListShown)->Arg(100)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_PaintPerRowWhileScrolling(benchmark::State& state)
{
    ResultList shown;
    shown.model.setResults(groups(static_cast<std::size_t>(state.range(0))));
    shown.paint();
    QScrollBar& bar = *shown.list.verticalScrollBar();
    const int step = kListSize.height() / 3;
    const int visibleRows = kListSize.height() / std::max(1, shown.list.sizeHintForRow(0)) + 1;
    const auto start = Clock::now();
    for (auto _ : state) {
        bar.setValue(bar.value() + step > bar.maximum() ? 0 : bar.value() + step);
        shown.paint();
    }
    reportPerRow(state, __func__, start, visibleRows, "us_per_painted_row");
}
BENCHMARK(BM_PaintPerRowWhileScrolling)->Arg(100)->Arg(50'000)->Unit(benchmark::kMicrosecond);

void BM_MemoryPerRow(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    cachedAnswer(count);
    double bytesPerRow = 0;
    for (auto _ : state) {
        const auto before = allocatedBytes();
        {
            // What the list keeps of an answer: its groups, held by the model.
            DirectoryResultModel model;
            model.setResults(groups(count));
            const auto after = allocatedBytes();
            bytesPerRow = static_cast<double>(after - before) / std::max(1, model.rowCount());
        }
    }
    state.counters["bytes_per_row"] = bytesPerRow;
}
BENCHMARK(BM_MemoryPerRow)->Arg(100)->Arg(50'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ComboFilterPerKeystroke(benchmark::State& state)
{
    std::vector<std::string> suggestions;
    for (int i = 0; i < state.range(0); ++i)
        suggestions.push_back("Suggestion " + std::to_string(i) + (i % 7 == 0 ? " Germany" : " Elsewhere"));
    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(filterSuggestions(suggestions, "ger"));
    reportPerRow(state, __func__, start, static_cast<double>(suggestions.size()), "us_per_suggestion");
}
BENCHMARK(BM_ComboFilterPerKeystroke)->Arg(250)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Near 1: the cost stays per row as the list grows.
    for (const auto& [name, bySize] : perRowCosts()) {
        if (bySize.size() < 2)
            continue;
        const auto& [smallest, base] = *bySize.begin();
        for (const auto& [size, cost] : bySize)
            std::printf("%s: %lld rows cost %.2f× per row of %lld rows\n", name.c_str(), static_cast<long long>(size),
                        cost / base, static_cast<long long>(smallest));
    }
    return 0;
}
