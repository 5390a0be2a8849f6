// Decoding, grouping and ordering of one directory answer, per record, as the answer
// grows from a real 100-record page to 50,000 records. Two shapes: a realistic mix (a
// few streams per station, names that differ in case and codec words) and one component
// whose names all differ, where the name tally's prefix folding has the most to compare.
// Prints microseconds per record and the ratio to the 100-record case: a ratio that
// grows with n shows a cost above linear.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "directory/directory_records.h"
#include "directory/radio_browser_station_group.h"

namespace {

using nlohmann::json;
using tovalune::RadioBrowserStationGroup;

json realAnswer() {
  std::ifstream file(std::string(TOVALUNE_DIRECTORY_FIXTURES) + "/stations_topclick.json");
  std::stringstream content;
  content << file.rdbuf();
  return json::parse(content.str());
}

// `count` records: the real ones first, then variants of them (another stream of the
// same station, a differently written name, a new station on its own host).
std::string mixedAnswer(std::size_t count) {
  const json real = realAnswer();
  json answer = json::array();
  for (std::size_t i = 0; answer.size() < count; ++i) {
    json element = real.at(i % real.size());
    const std::size_t round = i / real.size();
    if (round > 0) {
      element["stationuuid"] = element["stationuuid"].get<std::string>() + "-" + std::to_string(round);
      switch (round % 3) {
        case 0:  // a new station on a host of its own
          element["name"] = "Station " + std::to_string(round) + " " + element["name"].get<std::string>();
          element["url"] = element["url_resolved"] = "http://s" + std::to_string(round) + ".example" +
                                                     std::to_string(i) + ".org/live";
          element["homepage"] = "https://www.example" + std::to_string(i) + ".org/";
          break;
        case 1:  // another stream of the same station
          element["url"] = element["url_resolved"] = "http://relay" + std::to_string(round) + ".example" +
                                                     std::to_string(i % real.size()) + ".net/128.mp3";
          element["homepage"] = "https://example" + std::to_string(i % real.size()) + ".net/";
          element["name"] = element["name"].get<std::string>() + " (128k)";
          break;
        default:  // the same stream entered again under another spelling
          element["name"] = element["name"].get<std::string>() + " - AAC";
          break;
      }
    }
    answer.push_back(std::move(element));
  }
  return answer.dump();
}

// `count` records on one stream address, each under a name of its own.
std::string oneComponentAnswer(std::size_t count) {
  const json base = realAnswer().at(0);
  json answer = json::array();
  for (std::size_t i = 0; i < count; ++i) {
    json element = base;
    element["stationuuid"] = "u" + std::to_string(i);
    element["name"] = "Radio " + std::to_string(i);
    answer.push_back(std::move(element));
  }
  return answer.dump();
}

std::map<std::string, double>& microsecondsPerRecordAt100() {
  static std::map<std::string, double> baseline;
  return baseline;
}

void groupAnswer(benchmark::State& state, const std::string& shape, std::string (*makeAnswer)(std::size_t)) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string body = makeAnswer(count);
  const auto now = std::chrono::system_clock::now();
  double seconds = 0;
  std::size_t groups = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto stations = tovalune::decodeStations(body);
    const auto grouped = RadioBrowserStationGroup::group(stations.value(), "radio", now, "en_US");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    groups = grouped.size();
    benchmark::DoNotOptimize(grouped);
  }
  const double perRecord = seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(count);
  if (count == 100) microsecondsPerRecordAt100()[shape] = perRecord;
  state.counters["us_per_record"] = perRecord;
  state.counters["groups"] = static_cast<double>(groups);
  if (const auto baseline = microsecondsPerRecordAt100().find(shape); baseline != microsecondsPerRecordAt100().end()) {
    state.counters["ratio_to_100"] = perRecord / baseline->second;
  }
}

void mixed(benchmark::State& state) { groupAnswer(state, "mixed", mixedAnswer); }
void oneComponent(benchmark::State& state) { groupAnswer(state, "oneComponent", oneComponentAnswer); }

BENCHMARK(mixed)->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(oneComponent)->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
