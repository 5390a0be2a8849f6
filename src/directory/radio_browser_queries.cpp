// The directory client's operations: search, suggestion lists and record look-ups.

#include <algorithm>
#include <unordered_set>

#include "directory/radio_browser_client.h"
#include "directory/radio_browser_client_impl.h"
#include "directory/radio_browser_country.h"
#include "text/case.h"
#include "text/localized_compare.h"
#include "text/trim.h"

namespace tovalune {
namespace {

// English country names match whatever the user's language.
constexpr const char* kFallbackCountryLocale = "en_US";

std::string trimmed(std::string_view text) { return text::trimWhitespaceAndNewlines(text); }

// Chooses how the typed country is sent. A matching country goes as "countrycode"; otherwise the
// trimmed text goes as "country". Text that folds to nothing skips the scan, and the resulting
// empty "country" item is dropped by searchQueryItems().
net::QueryItem countryItem(std::string_view typed, const std::string& locale) {
  const std::string country = trimmed(typed);
  const std::string folded = RadioBrowserCountry::foldedForMatching(country, locale);
  if (!folded.empty()) {
    // The list is sorted by display name, so when two countries match, the one whose name sorts
    // first wins.
    for (const RadioBrowserCountry& candidate : RadioBrowserCountry::all(locale)) {
      if (candidate.matching(folded, kFallbackCountryLocale, locale)) return {"countrycode", candidate.code};
    }
  }
  return {"country", country};
}

std::vector<net::QueryItem> searchQueryItems(const RadioBrowserSearch& search, const std::string& locale) {
  // The limit is clamped to 1..100 (250 becomes 100, 0 becomes 1), and a negative offset becomes
  // 0. The fixed items ask for working stations only, most votes first.
  const std::vector<net::QueryItem> items{
      {"name", trimmed(search.name)},
      countryItem(search.country, locale),
      {"language", trimmed(search.language)},
      {"tag", trimmed(search.tag)},
      {"limit", std::to_string(std::clamp<std::int64_t>(search.limit, 1, 100))},
      {"offset", std::to_string(std::max<std::int64_t>(search.offset, 0))},
      {"hidebroken", "true"},
      {"order", "votes"},
      {"reverse", "true"},
  };
  // Items with no value or an empty value are left out, so an empty field adds no parameter at
  // all.
  std::vector<net::QueryItem> kept;
  for (const net::QueryItem& item : items) {
    if (item.value && !item.value->empty()) kept.push_back(item);
  }
  return kept;
}

// Most used first, equal counts by name; one entry per folded spelling, trimmed.
std::vector<std::string> cleanedFilterValues(std::vector<RadioBrowserFilterValueResponse> entries,
                                             const std::string& locale) {
  // Entries with no stations, or whose name is only whitespace, are removed before sorting.
  std::erase_if(entries, [](const RadioBrowserFilterValueResponse& entry) {
    return entry.stationcount <= 0 || trimmed(entry.name).empty();
  });
  std::stable_sort(entries.begin(), entries.end(), [&locale](const auto& a, const auto& b) {
    if (a.stationcount != b.stationcount) return a.stationcount > b.stationcount;
    return text::localizedStandardCompare(a.name, b.name, locale) < 0;
  });
  std::vector<std::string> values;
  std::unordered_set<std::string> seen;
  for (const RadioBrowserFilterValueResponse& entry : entries) {
    std::string name = trimmed(entry.name);
    // Duplicates are dropped by folded name after sorting, so the most used spelling survives. For
    // example, {"jazz", 40} and {"Jazz", 10} keep only "jazz".
    if (seen.insert(text::folded(name, {.caseInsensitive = true, .diacriticInsensitive = true, .locale = locale}))
            .second) {
      values.push_back(std::move(name));
    }
  }
  return values;
}

// The record among several answers for one address: the preferred of those named like
// the stored station; none when no name matches.
std::optional<RadioBrowserStation> chooseByName(std::vector<RadioBrowserStation> records, const std::string& name,
                                                const std::string& locale) {
  // With zero or one record the name is not checked: a single record is returned even when its
  // name differs.
  if (records.size() < 2) {
    if (records.empty()) return std::nullopt;
    return std::move(records.front());
  }
  // Names are compared by normalizedName(), so differences the name rules ignore do not stop a
  // match.
  const std::string wanted = RadioBrowserStationGroup::normalizedName(name, locale);
  std::erase_if(records, [&wanted, &locale](const RadioBrowserStation& record) {
    return RadioBrowserStationGroup::normalizedName(record.name, locale) != wanted;
  });
  // Among the records that match, the most preferred comes first. Ties keep the answer's order.
  std::stable_sort(records.begin(), records.end(), isPreferred);
  if (records.empty()) return std::nullopt;
  return std::move(records.front());
}

}  // namespace

void RadioBrowserClient::search(const RadioBrowserSearch& search, CancellationToken cancellation,
                                Completion<std::vector<RadioBrowserStationGroup>> done) {
  Impl& impl = *impl_;
  // The fields are path, query items, method and form body.
  Request request{"/json/stations/search", searchQueryItems(search, impl.locale), Method::get, {}};
  send(std::move(request), cancellation,
       [&impl, query = search.name, done = std::move(done)](DirectoryResult<std::string> body) {
         // Each failure is passed on unchanged; a DirectoryResult converts from an error without
         // extra code.
         if (!body) return done(body.error());
         auto stations = decodeStations(*body);
         if (!stations) return done(stations.error());
         // Grouped by the name as typed, untrimmed.
         done(RadioBrowserStationGroup::group(*stations, query, impl.now(), impl.locale));
       });
}

namespace {

void filterValues(RadioBrowserClient& client, RadioBrowserClient::Impl& impl,
                  std::optional<CachedFilterValues> RadioBrowserClient::Impl::*cache, std::string path, int limit,
                  CancellationToken cancellation, RadioBrowserClient::Completion<std::vector<std::string>> done) {
  const RadioBrowserClient::TimePoint now = impl.now();
  // A cached list younger than kListLifetime skips the network. deliver() posts it, so `done`
  // still runs after this call returns.
  if (const auto& cached = impl.*cache; cached && now - cached->refreshedAt < RadioBrowserClient::kListLifetime) {
    impl.deliver<std::vector<std::string>>(std::move(done), cached->values);
    return;
  }
  RadioBrowserClient::Request request{std::move(path),
                                      {{"hidebroken", "true"},
                                       {"order", "stationcount"},
                                       {"reverse", "true"},
                                       {"limit", std::to_string(limit)}},
                                      RadioBrowserClient::Method::get,
                                      {}};
  client.send(std::move(request), cancellation,
              [&impl, cache, now, done = std::move(done)](DirectoryResult<std::string> body) {
                auto fetched = [&]() -> DirectoryResult<std::vector<std::string>> {
                  if (!body) return body.error();
                  auto entries = decodeFilterValues(*body);
                  if (!entries) return entries.error();
                  return cleanedFilterValues(std::move(entries).value(), impl.locale);
                }();
                if (fetched) {
                  // The cache is replaced only by a successful fetch.
                  impl.*cache = CachedFilterValues{fetched.value(), now};
                  return done(std::move(fetched));
                }
                // An older list, whatever its age, beats none; read it now, another call
                // may have filled it meanwhile.
                const bool cancelled = fetched.error().kind == RadioBrowserClientError::Kind::cancelled;
                // A cancelled fetch reports the cancellation even when a cached list exists, so
                // the caller can tell the two apart.
                if (const auto& cached = impl.*cache; cached && !cancelled) return done(cached->values);
                done(std::move(fetched));
              });
}

}  // namespace

// Languages and tags share one code path; only the cache slot, path and limit differ.
void RadioBrowserClient::languageSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done) {
  filterValues(*this, *impl_, &Impl::languageSuggestionsCache, "/json/languages", kLanguageSuggestionLimit,
               cancellation, std::move(done));
}

void RadioBrowserClient::tagSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done) {
  filterValues(*this, *impl_, &Impl::tagSuggestionsCache, "/json/tags", kTagSuggestionLimit, cancellation,
               std::move(done));
}

void RadioBrowserClient::stationByUUID(const std::string& uuid, CancellationToken cancellation,
                                       StationCompletion done) {
  // The identifier goes in a POST form body under "uuids", not in the query string.
  send({"/json/stations/byuuid", {}, Method::post, {{"uuids", uuid}}}, cancellation,
       [done = std::move(done)](DirectoryResult<std::string> body) {
         if (!body) return done(body.error());
         auto stations = decodeStations(*body);
         if (!stations) return done(stations.error());
         // An unknown identifier comes back as an empty array. That is a success holding no
         // record, which is not the same as a failure.
         if (stations->empty()) return done(std::optional<RadioBrowserStation>());
         done(std::optional<RadioBrowserStation>(stations->front()));
       });
}

void RadioBrowserClient::stationByStreamURL(const net::Url& url, const std::string& name,
                                            CancellationToken cancellation, StationCompletion done) {
  Impl& impl = *impl_;
  // A password typed into a stored address never goes to the public mirrors.
  send({"/json/stations/byurl", {}, Method::post, {{"url", url.toStringWithoutUserInfo()}}}, cancellation,
       [&impl, name, done = std::move(done)](DirectoryResult<std::string> body) {
         if (!body) return done(body.error());
         auto stations = decodeStations(*body);
         if (!stations) return done(stations.error());
         // Several records can share one address; chooseByName() picks among them by the stored
         // name.
         done(chooseByName(std::move(stations).value(), name, impl.locale));
       });
}

}  // namespace tovalune
