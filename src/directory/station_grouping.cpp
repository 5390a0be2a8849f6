// Grouping of directory records into stations, and the order of the groups.

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "directory/radio_browser_station_group.h"
#include "text/case.h"
#include "text/localized_compare.h"
#include "text/segments.h"

namespace tovalune {
namespace {

// Union-find over record positions: path halving, and the smaller root wins, so every
// set's root is its smallest position.
class DisjointPositions {
 public:
  // Each position starts as its own root.
  explicit DisjointPositions(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }

  std::size_t root(std::size_t x) {
    while (parent_[x] != x) {
      // Path halving: each visited node is pointed at its grandparent, which shortens later
      // searches.
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }

  void join(std::size_t a, std::size_t b) {
    const std::size_t rootA = root(a);
    const std::size_t rootB = root(b);
    // The smaller root becomes the parent: join(5, 2) leaves 2 as the root. When both roots are
    // already the same, nothing changes.
    if (rootA < rootB) parent_[rootB] = rootA;
    if (rootB < rootA) parent_[rootA] = rootB;
  }

 private:
  std::vector<std::size_t> parent_;
};

struct NameTally {
  std::int64_t count = 0;
  std::int64_t votes = 0;
};

// What the group order compares, worked out once per group rather than per comparison.
struct OrderKey {
  bool matchesQuery = false;
  bool fresh = false;
  std::int64_t totalVotes = 0;
  std::int64_t clicks = 0;
  // Points at the group's name, so the group must not move while the key is in use.
  const std::string* name = nullptr;
};

OrderKey orderKeyOf(const RadioBrowserStationGroup& group, const std::vector<std::string>& queryTokens,
                    RadioBrowserStationGroup::TimePoint now, const std::string& locale) {
  OrderKey key;
  key.matchesQuery = queryTokens.empty() ||
                     RadioBrowserStationGroup::tokensMatchQuery(
                         queryTokens, RadioBrowserStationGroup::searchTokens(group.station.name, locale));
  const auto& checkedAt = group.station.lastCheckOKAt;
  // A group with no check date counts as fresh. Otherwise its last good check must be at most
  // seven days (604,800 s) old.
  key.fresh = !checkedAt || platform::toStoreDate(now) - *checkedAt <= RadioBrowserStationGroup::kFreshCheckAge;
  for (const RadioBrowserStation& member : group.members) key.totalVotes += member.votes;
  key.clicks = group.station.clickCount;
  key.name = &group.station.name;
  return key;
}

bool isOrderedBefore(const OrderKey& a, const OrderKey& b, const std::string& locale) {
  if (a.matchesQuery != b.matchesQuery) return a.matchesQuery;
  if (a.fresh != b.fresh) return a.fresh;
  // Votes and clicks sort in descending order; the name is the final, ascending tie-break.
  if (a.totalVotes != b.totalVotes) return a.totalVotes > b.totalVotes;
  if (a.clicks != b.clicks) return a.clicks > b.clicks;
  return text::localizedStandardCompare(*a.name, *b.name, locale) < 0;
}

// Returns the field of the first member that has it set. Members are in preference order, so the
// most preferred value wins.
template <class Value>
std::optional<Value> firstPresent(const std::vector<RadioBrowserStation>& members,
                                  std::optional<Value> RadioBrowserStation::*field) {
  for (const RadioBrowserStation& member : members) {
    if (member.*field) return member.*field;
  }
  return std::nullopt;
}

std::string firstNonEmpty(const std::vector<RadioBrowserStation>& members, std::string RadioBrowserStation::*field) {
  for (const RadioBrowserStation& member : members) {
    if (!(member.*field).empty()) return member.*field;
  }
  return {};
}

std::vector<std::string> mergedTags(const std::vector<RadioBrowserStation>& members) {
  std::vector<std::string> tags;
  std::unordered_set<std::string> seen;
  for (const RadioBrowserStation& member : members) {
    for (const std::string& tag : member.tags) {
      // Tags are compared lower-cased, and the first spelling seen is kept.
      if (seen.insert(text::lowercased(tag)).second) tags.push_back(tag);
    }
  }
  return tags;
}

}  // namespace

std::optional<RadioBrowserStation> RadioBrowserStationGroup::nextStream(const RadioBrowserStation& record) const {
  // Records are matched by the normalised key of their resolved address, not by identifier.
  const std::string key = normalizedStreamKey(record.resolvedURL);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (normalizedStreamKey(streams[i].resolvedURL) != key) continue;
    if (i + 1 < streams.size()) return streams[i + 1];
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> RadioBrowserStationGroup::dominantNameKey(const std::vector<RadioBrowserStation>& records,
                                                                     const std::string& locale) {
  std::map<std::string, NameTally> tallies;
  for (const RadioBrowserStation& record : records) {
    std::string key = normalizedName(record.name, locale);
    // Names that normalise to nothing are not counted.
    if (key.empty()) continue;
    NameTally& tally = tallies[std::move(key)];
    tally.count += 1;
    tally.votes += record.votes;
  }
  if (tallies.empty()) return std::nullopt;

  // Prefix folding: a key extended by exactly one longer key that is at least as common
  // counts for it; a key extended by several says nothing and is dropped. The keys are
  // sorted, so the keys starting with K follow K directly.
  const std::map<std::string, NameTally> frozen = tallies;
  // The loop iterates a frozen copy because `tallies` changes inside it; each decision uses the
  // original counts. For example, with "radio" ×1 and "radiox" ×2, 2 ≥ 1, so "radiox" becomes ×3
  // and "radio" goes. With "radio" ×3 and "radiox" ×2, both stay.
  for (auto it = frozen.begin(); it != frozen.end(); ++it) {
    const std::string& key = it->first;
    std::vector<std::map<std::string, NameTally>::const_iterator> longer;
    for (auto next = std::next(it); next != frozen.end() && next->first.starts_with(key); ++next) {
      longer.push_back(next);
    }
    if (longer.size() == 1) {
      if (longer.front()->second.count >= it->second.count) {
        NameTally& target = tallies[longer.front()->first];
        target.count += it->second.count;
        target.votes += it->second.votes;
        tallies.erase(key);
      }
    } else if (longer.size() > 1) {
      tallies.erase(key);
    }
  }

  // The comparator puts higher counts, then higher votes, first, and min_element returns the first
  // best, which is the smallest key among ties. The largest key has no longer key after it and is
  // never erased, so `tallies` is not empty here.
  const auto best = std::min_element(tallies.begin(), tallies.end(), [](const auto& a, const auto& b) {
    if (a.second.count != b.second.count) return a.second.count > b.second.count;
    if (a.second.votes != b.second.votes) return a.second.votes > b.second.votes;
    return false;  // the map's order is already code-point order
  });
  return best->first;
}

std::string RadioBrowserStationGroup::displayName(const std::vector<RadioBrowserStation>& members,
                                                  const std::string& locale) {
  // `members` must not be empty; its front is the most preferred record.
  const std::string fallback = cleanedDisplayName(members.front().name, locale);
  const auto key = dominantNameKey(members, locale);
  if (!key) return fallback;
  std::optional<std::string> chosen;
  std::size_t chosenLength = 0;
  std::int64_t chosenVotes = 0;
  for (const RadioBrowserStation& member : members) {
    if (normalizedName(member.name, locale) != *key) continue;
    std::string cleaned = cleanedDisplayName(member.name, locale);
    // Length is counted in graphemes. The shortest cleaned name wins; equal lengths go to more
    // votes, then to the earlier, more preferred member.
    const std::size_t length = text::graphemes(cleaned).size();
    if (!chosen || length < chosenLength || (length == chosenLength && member.votes > chosenVotes)) {
      chosen = std::move(cleaned);
      chosenLength = length;
      chosenVotes = member.votes;
    }
  }
  return chosen.value_or(fallback);
}

RadioBrowserStationGroup RadioBrowserStationGroup::makeGroup(std::vector<RadioBrowserStation> records,
                                                             const std::string& locale) {
  RadioBrowserStationGroup group;
  // The most preferred record comes first, and ties keep the answer's order.
  std::stable_sort(records.begin(), records.end(), isPreferred);
  group.members = std::move(records);

  std::unordered_set<std::string> seenKeys;
  for (const RadioBrowserStation& member : group.members) {
    // Each stream is the most preferred member for its resolved-address key.
    if (seenKeys.insert(normalizedStreamKey(member.resolvedURL)).second) group.streams.push_back(member);
  }

  const std::vector<RadioBrowserStation>& members = group.members;
  // The most preferred record supplies every field that the lines below do not override.
  group.station = members.front();
  group.station.name = displayName(members, locale);
  group.station.homepageURL = firstPresent(members, &RadioBrowserStation::homepageURL);
  group.station.faviconURL = firstPresent(members, &RadioBrowserStation::faviconURL);
  group.station.tags = mergedTags(members);
  group.station.country = firstNonEmpty(members, &RadioBrowserStation::country);
  group.station.countryCode = firstNonEmpty(members, &RadioBrowserStation::countryCode);
  group.station.language = firstNonEmpty(members, &RadioBrowserStation::language);
  return group;
}

bool RadioBrowserStationGroup::isOrderedBefore(const RadioBrowserStationGroup& a, const RadioBrowserStationGroup& b,
                                               const std::vector<std::string>& queryTokens, TimePoint now,
                                               const std::string& locale) {
  return tovalune::isOrderedBefore(orderKeyOf(a, queryTokens, now, locale), orderKeyOf(b, queryTokens, now, locale),
                                   locale);
}

std::vector<RadioBrowserStationGroup> RadioBrowserStationGroup::group(const std::vector<RadioBrowserStation>& records,
                                                                      std::string_view query, TimePoint now,
                                                                      const std::string& locale) {
  const std::size_t count = records.size();
  DisjointPositions sets(count);

  // Records that share a stream address, directly or through a chain, are one station.
  std::unordered_map<std::string, std::size_t> streamKeyOwners;
  for (std::size_t i = 0; i < count; ++i) {
    // Both addresses are keyed, so a record whose stream address equals another record's resolved
    // address joins that record.
    for (const net::Url* url : {&records[i].streamURL, &records[i].resolvedURL}) {
      // The first position to hold a key keeps it, and every later holder joins it.
      const auto [owner, inserted] = streamKeyOwners.try_emplace(normalizedStreamKey(*url), i);
      if (!inserted) sets.join(owner->second, i);
    }
  }

  // Components as the stream keys made them; name joins below do not change them.
  std::map<std::size_t, std::vector<std::size_t>> components;
  // The components are keyed by root, the smallest position, so they come in order of first
  // record.
  for (std::size_t i = 0; i < count; ++i) components[sets.root(i)].push_back(i);

  // Components of one dominant name that share a registrable domain are one station.
  std::unordered_map<std::string, std::size_t> nameDomainOwners;
  for (const auto& [root, positions] : components) {
    std::vector<RadioBrowserStation> members;
    members.reserve(positions.size());
    for (const std::size_t position : positions) members.push_back(records[position]);
    // A component whose records have no usable name never joins another by name.
    const auto nameKey = dominantNameKey(members, locale);
    if (!nameKey) continue;
    std::unordered_set<std::string> domains;
    for (const RadioBrowserStation& member : members) {
      for (std::string& domain : registrableDomains(member)) domains.insert(std::move(domain));
    }
    for (const std::string& domain : domains) {
      // Components join only when both the dominant name and a domain are equal. join() looks up
      // the current roots, so earlier joins in this loop are respected.
      const auto [owner, inserted] = nameDomainOwners.try_emplace(*nameKey + "@" + domain, root);
      if (!inserted) sets.join(owner->second, root);
    }
  }

  // Final groups in the order of their first records, so that groups equal under every
  // ordering rule keep the answer's order.
  std::map<std::size_t, std::vector<RadioBrowserStation>> finalMembers;
  // Each final root is its group's smallest position, so the map orders the groups by first
  // record.
  for (std::size_t i = 0; i < count; ++i) finalMembers[sets.root(i)].push_back(records[i]);

  const std::vector<std::string> queryTokens = searchTokens(query, locale);
  std::vector<RadioBrowserStationGroup> groups;
  groups.reserve(finalMembers.size());
  for (auto& [root, members] : finalMembers) groups.push_back(makeGroup(std::move(members), locale));

  std::vector<OrderKey> keys;
  keys.reserve(groups.size());
  // The keys point at names inside `groups`, which is not resized or moved until the sort is done.
  for (const RadioBrowserStationGroup& group : groups) keys.push_back(orderKeyOf(group, queryTokens, now, locale));
  std::vector<std::size_t> order(groups.size());
  std::iota(order.begin(), order.end(), 0);
  // The sort works on indexes with precomputed keys. Being stable, it keeps the first-record order
  // between groups that compare equal.
  std::stable_sort(order.begin(), order.end(), [&keys, &locale](std::size_t a, std::size_t b) {
    return tovalune::isOrderedBefore(keys[a], keys[b], locale);
  });

  std::vector<RadioBrowserStationGroup> ordered;
  ordered.reserve(groups.size());
  // The groups are moved only after sorting, once the keys' name pointers are no longer read.
  for (const std::size_t index : order) ordered.push_back(std::move(groups[index]));
  return ordered;
}

}  // namespace tovalune
