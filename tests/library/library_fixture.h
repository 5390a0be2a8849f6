/*
 * Provides station-library tests with a fresh in-memory ModelContainer for each test, plus helpers
 * built on it. context(), fetchAll and otherContext all rely on SetUp having opened the container.
 * The URL, date and record builders turn fixed literals into model values and flag bad input
 * through gtest expectations.
 */
#pragma once

// Shared helpers of the station-library tests: an in-memory container per test,
// directory records and dates.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "library/model_container.h"
#include "library/played_track.h"
#include "library/radio_browser_station.h"
#include "library/radio_station.h"

namespace tovalune::test {

class InMemoryLibrary : public testing::Test {
 protected:
  // If open fails, ASSERT_TRUE ends SetUp, the test body is skipped, and container_ stays null.
  void SetUp() override {
    auto opened = ModelContainer::open(ModelConfiguration::inMemory());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    container_ = std::move(*opened);
  }

  ModelContext& context() { return container_->mainContext(); }

  template <class Model>
  std::vector<std::shared_ptr<Model>> fetchAll(ModelContext& from, FetchDescriptor<Model> descriptor = {}) {
    auto models = from.fetch(descriptor);
    EXPECT_TRUE(models.ok()) << (models.ok() ? "" : models.error().message);
    return models.ok() ? std::move(*models) : std::vector<std::shared_ptr<Model>>{};
  }

  // A second context on the same container, used to check what one context sees after another one
  // saves.
  std::unique_ptr<ModelContext> otherContext() {
    auto made = container_->makeContext();
    EXPECT_TRUE(made.ok());
    return std::move(*made);
  }

  std::shared_ptr<ModelContainer> container_;
};

inline net::Url url(std::string_view text) {
  auto parsed = net::Url::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : *net::Url::parse("http://invalid.test/");
}

inline StoreDate date(int year, unsigned month, unsigned day, int hour = 0, int minute = 0) {
  using namespace std::chrono;
  // Hours and minutes are added to midnight of the given day, so an hour of 25 rolls over into the
  // next day.
  return StoreDate{sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute}};
}

// Only the UUID, the name and the two stream URLs vary between records. Every other field always
// gets the same fixed value.
inline RadioBrowserStation directoryRecord(std::string uuid, std::string name, std::string_view streamURL,
                                           std::string_view resolvedURL) {
  return RadioBrowserStation{
      .stationUUID = std::move(uuid),
      .name = std::move(name),
      .streamURL = url(streamURL),
      .resolvedURL = url(resolvedURL),
      .homepageURL = url("https://radio.example/"),
      .faviconURL = url("https://radio.example/logo.png"),
      .tags = {"jazz", "late night"},
      .country = "Norway",
      .countryCode = "NO",
      .language = "norwegian",
      .codec = "MP3",
      .bitrate = 128,
      .isHLS = false,
      .votes = 42,
      .lastCheckOK = true,
      .lastCheckAt = date(2024, 3, 1, 12),
      .sslError = false,
      .clickCount = 7,
      .clickTrend = -1,
      .lastCheckOKAt = date(2024, 3, 1, 12),
  };
}

}  // namespace tovalune::test
