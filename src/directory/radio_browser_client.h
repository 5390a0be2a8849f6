#pragma once

// The program's one client of the station directory. It learns the directory's mirrors
// from the server list (kept six hours), sends every request to the mirrors in a fresh
// random order until one answers with a success status, and serves grouped searches,
// language and tag suggestions (cached six hours) and look-ups of single records.
// Lives on the main thread: every operation returns at once and reports later on the
// main thread, never inside the call. A cancelled operation ends at once with
// RadioBrowserClientError::Kind::cancelled, logs nothing and leaves the mirror list.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "concurrency/cancellable_worker.h"
#include "concurrency/clock.h"
#include "directory/directory_records.h"
#include "directory/radio_browser_client_error.h"
#include "directory/radio_browser_search.h"
#include "directory/radio_browser_station_group.h"
#include "directory/station_directory_lookup.h"
#include "net/url.h"

namespace tovalune {

class RadioBrowserClient final : public StationDirectoryLookup {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  template <class T>
  using Completion = std::function<void(DirectoryResult<T>)>;

  // How long a discovered mirror list and a suggestion list are used before refetching.
  static constexpr std::chrono::seconds kListLifetime{21'600};
  // Bodies past this are cut off and count as the mirror's invalid response; a full
  // search page is a few hundred kilobytes.
  static constexpr std::size_t kMaxResponseBytes = 4 * 1024 * 1024;
  static constexpr int kLanguageSuggestionLimit = 150;
  static constexpr int kTagSuggestionLimit = 100;

  struct Configuration {
    // The directory's list of mirrors ("/json/servers" on the host that resolves to all).
    net::Url serverListURL = defaultServerListURL();
    // Longest wait for the next bytes of a response.
    std::chrono::milliseconds inactivityTimeout{10'000};
    // Longest one request to one mirror may take.
    std::chrono::milliseconds requestTimeout{20'000};
    std::size_t maxResponseBytes = kMaxResponseBytes;
    // Where the mirror order's randomness comes from; seeded from the system when absent.
    std::optional<std::uint64_t> shuffleSeed;
    // Dates of lists and caches and the freshness of search results.
    const WallClock* clock = &WallClock::system();
    // ICU locale id for folding and country names; the user's when empty.
    std::string locale;
    // Tests only: a PEM file of a certificate authority trusted besides the system's.
    std::string extraCertificateAuthorityFile;
  };

  RadioBrowserClient();
  explicit RadioBrowserClient(Configuration configuration);
  ~RadioBrowserClient() override;
  RadioBrowserClient(const RadioBrowserClient&) = delete;
  RadioBrowserClient& operator=(const RadioBrowserClient&) = delete;

  // The one client of the run, made on first use (on the main thread, with a running
  // application object) and gone with the application object.
  static RadioBrowserClient& shared();

  static const net::Url& defaultServerListURL();
  // "Tovalune/<version>", sent with every request.
  static std::string userAgent();

  // Groups of stations in display order.
  void search(const RadioBrowserSearch& search, CancellationToken cancellation,
              Completion<std::vector<RadioBrowserStationGroup>> done);
  // Language and tag names, most used first, one per folded spelling.
  void languageSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done);
  void tagSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done);
  void stationByUUID(const std::string& uuid, CancellationToken cancellation, StationCompletion done) override;
  // The address is sent without user name and password.
  void stationByStreamURL(const net::Url& url, const std::string& name, CancellationToken cancellation,
                          StationCompletion done) override;

  // The mirror loop under the operations above.
  enum class Method { get, post };
  struct Request {
    // Starting "/json/".
    std::string path;
    std::vector<net::QueryItem> queryItems;
    Method method = Method::get;
    // Sent as an application/x-www-form-urlencoded body when not empty.
    std::vector<net::QueryItem> form;
  };
  // The body of the first mirror that answers 2xx.
  void send(Request request, CancellationToken cancellation, Completion<std::string> done);
  // Mirror base URLs in a fresh random order; discovers them when the list is old or empty.
  void serverURLs(TimePoint now, CancellationToken cancellation, Completion<std::vector<net::Url>> done);

  // The client's state, for the folder's own source files.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovalune
