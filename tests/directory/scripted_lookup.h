#pragma once

// Directory look-ups that a test answers by hand, in order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory/station_directory_lookup.h"

namespace tovalune::directory_test {

// Look-ups the test answers by hand.
class ScriptedLookup final : public StationDirectoryLookup {
 public:
  struct Call {
    std::string by;  // "uuid:<id>" or "url:<address>|<name>"
    CancellationToken cancellation;
    StationCompletion done;
  };

  void stationByUUID(const std::string& uuid, CancellationToken cancellation, StationCompletion done) override {
    calls.push_back({"uuid:" + uuid, std::move(cancellation), std::move(done)});
  }
  void stationByStreamURL(const net::Url& url, const std::string& name, CancellationToken cancellation,
                          StationCompletion done) override {
    calls.push_back({"url:" + url.toString() + "|" + name, std::move(cancellation), std::move(done)});
  }

  // Answers the oldest open call.
  void answer(DirectoryResult<std::optional<RadioBrowserStation>> result) {
    ASSERT_LT(answered, calls.size());
    auto done = std::move(calls[answered++].done);
    done(std::move(result));
  }
  std::vector<std::string> requested() const {
    std::vector<std::string> by;
    for (const auto& call : calls) by.push_back(call.by);
    return by;
  }

  std::vector<Call> calls;
  std::size_t answered = 0;
};

}  // namespace tovalune::directory_test
