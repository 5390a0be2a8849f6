#pragma once

// One station of the directory with all its records: the directory lists a broadcaster
// once per stream, bitrate and codec, plus duplicates entered by different people.
// Grouping joins such records, picks a readable name, merges their details and orders
// the groups of one search answer. The static name rules below are what grouping
// recognises one station by. Everything here is a pure function of its arguments; the
// locale parameters are ICU locale ids ("en_US", "de_DE") whose case rules folding uses.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/radio_browser_station.h"
#include "net/url.h"

namespace tovalune {

class RadioBrowserStationGroup {
 public:
  // The representative record: the most preferred member with the group's display name
  // and details merged from all members.
  RadioBrowserStation station;
  // Every record of the group in preference order; never empty.
  std::vector<RadioBrowserStation> members;
  // The members with distinct resolved stream addresses, in preference order.
  std::vector<RadioBrowserStation> streams;

  // Identity for lists and selections.
  const std::string& id() const { return station.stationUUID; }

  // The stream after the one whose resolved address matches `record`'s; nothing for the
  // last stream or an address that matches none. The list does not wrap around.
  std::optional<RadioBrowserStation> nextStream(const RadioBrowserStation& record) const;

  friend bool operator==(const RadioBrowserStationGroup&, const RadioBrowserStationGroup&) = default;

  using TimePoint = std::chrono::system_clock::time_point;

  // The groups of one search answer in display order. `query` is the name text of the
  // search as typed; `now` decides which groups were checked recently.
  static std::vector<RadioBrowserStationGroup> group(const std::vector<RadioBrowserStation>& records,
                                                     std::string_view query, TimePoint now,
                                                     const std::string& locale = userLocale());
  // One group from its records (any order, at least one).
  static RadioBrowserStationGroup makeGroup(std::vector<RadioBrowserStation> records,
                                            const std::string& locale = userLocale());
  // The normalised name most records share, or nothing when no record has one.
  static std::optional<std::string> dominantNameKey(const std::vector<RadioBrowserStation>& records,
                                                    const std::string& locale = userLocale());
  // The group's name, given its members in preference order (at least one).
  static std::string displayName(const std::vector<RadioBrowserStation>& members,
                                 const std::string& locale = userLocale());
  // Display order: query match, recently checked, total votes, clicks, then name.
  static bool isOrderedBefore(const RadioBrowserStationGroup& a, const RadioBrowserStationGroup& b,
                              const std::vector<std::string>& queryTokens, TimePoint now,
                              const std::string& locale = userLocale());
  // A group counts as recently checked when its last good check is at most this old.
  static constexpr std::chrono::seconds kFreshCheckAge{604'800};

  // Name rules.

  // The folded letter-or-number runs of `text`, in order, duplicates included.
  static std::vector<std::string> searchTokens(std::string_view text, const std::string& locale = userLocale());
  // Every query token is a prefix of some name token; true without query tokens.
  static bool tokensMatchQuery(const std::vector<std::string>& queryTokens,
                               const std::vector<std::string>& nameTokens);
  // Codec, quality and bitrate words ("aac", "hq", "128k", "128") given as folded tokens.
  static bool isNoiseToken(std::string_view token);
  // A compact key equal for names that differ only in case, accents, punctuation,
  // codec and bitrate words or a trailing bracketed remark; may be empty.
  static std::string normalizedName(std::string_view name, const std::string& locale = userLocale());
  // The name without trailing noise words and noise-only brackets; a name made only of
  // noise stays as it is.
  static std::string cleanedDisplayName(std::string_view name, const std::string& locale = userLocale());
  // The host's last two labels, or three under a generic label such as "co.uk".
  static std::string registrableDomain(std::string_view host);
  // The registrable domains of the stream, resolved and homepage hosts, in that order,
  // duplicates included.
  static std::vector<std::string> registrableDomains(const RadioBrowserStation& record);

  // The stream-address key (shared with the station library).
  static std::string normalizedStreamKey(const net::Url& url);

  // The user's locale id, as the name rules use it by default.
  static std::string userLocale();
};

// True when `a` is preferred to `b`: checked fine, no TLS error, not HLS, more votes,
// a secure resolved address, higher bitrate, then the smaller identifier.
bool isPreferred(const RadioBrowserStation& a, const RadioBrowserStation& b);

// "country · language", or nothing when both are empty.
std::optional<std::string> locationSummary(const RadioBrowserStation& record);
// "codec · 128 kbps · HLS", or nothing when none applies.
std::optional<std::string> streamSummary(const RadioBrowserStation& record);

}  // namespace tovalune
