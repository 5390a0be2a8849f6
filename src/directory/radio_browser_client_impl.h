#pragma once

// The state of RadioBrowserClient, shared by the mirror loop and the query operations.
// Not part of the public surface of this folder.

#include <optional>
#include <random>

#include "directory/directory_http_exchange.h"
#include "directory/radio_browser_client.h"

namespace tovalune {

struct CachedFilterValues {
  std::vector<std::string> values;
  RadioBrowserClient::TimePoint refreshedAt;
};

struct RadioBrowserClient::Impl {
  explicit Impl(Configuration configuration);

  Configuration configuration;
  std::string locale;
  DirectoryHttpSession session;
  std::mt19937_64 random;
  std::vector<net::Url> serverURLs;
  std::optional<TimePoint> serversDiscoveredAt;
  std::optional<CachedFilterValues> languageSuggestionsCache;
  std::optional<CachedFilterValues> tagSuggestionsCache;

  TimePoint now() const { return configuration.clock->now(); }
  std::vector<net::Url> shuffled(std::vector<net::Url> urls);

  // Runs `done` with `value` later on the main thread.
  template <class T>
  void deliver(Completion<T> done, DirectoryResult<T> value) {
    session.post([done = std::move(done), value = std::move(value)]() mutable { done(std::move(value)); });
  }
};

}  // namespace tovalune
