// The preference order of directory records and their one-line summaries.

#include "directory/radio_browser_station_group.h"

namespace tovalune {
namespace {

// Placed between non-empty parts, so "Norway" and "norwegian" join as "Norway · norwegian".
constexpr std::string_view kSummarySeparator = " \u00B7 ";

// Gives nullopt rather than an empty string when there are no parts, so a caller can leave the
// summary line out. The separator goes only between parts, never before the first part.
std::optional<std::string> joinedSummary(const std::vector<std::string>& parts) {
  if (parts.empty()) return std::nullopt;
  std::string summary;
  for (const std::string& part : parts) {
    if (!summary.empty()) summary += kSummarySeparator;
    summary += part;
  }
  return summary;
}

bool hasSecureResolvedAddress(const RadioBrowserStation& record) {
  return record.resolvedURL.schemeLowercased() == "https";
}

}  // namespace

// True when `a` should come before `b`. Each key decides only when the two records differ on it; a
// tie falls through to the next key. The final UUID comparison makes the order total for distinct
// UUIDs. Example: both records pass the check and have no SSL error, `a` is not HLS with 10 votes,
// and `b` is HLS with 50 votes. Then `a` wins, because HLS is weighed before votes.
bool isPreferred(const RadioBrowserStation& a, const RadioBrowserStation& b) {
  if (a.lastCheckOK != b.lastCheckOK) return a.lastCheckOK;
  if (a.sslError != b.sslError) return !a.sslError;
  if (a.isHLS != b.isHLS) return !a.isHLS;
  if (a.votes != b.votes) return a.votes > b.votes;
  if (hasSecureResolvedAddress(a) != hasSecureResolvedAddress(b)) return hasSecureResolvedAddress(a);
  if (a.bitrate != b.bitrate) return a.bitrate > b.bitrate;
  return a.stationUUID < b.stationUUID;
}

std::optional<std::string> locationSummary(const RadioBrowserStation& record) {
  std::vector<std::string> parts;
  if (!record.country.empty()) parts.push_back(record.country);
  if (!record.language.empty()) parts.push_back(record.language);
  return joinedSummary(parts);
}

std::optional<std::string> streamSummary(const RadioBrowserStation& record) {
  std::vector<std::string> parts;
  if (!record.codec.empty()) parts.push_back(record.codec);
  // A bitrate of zero or below is left out. Codec "MP3", bitrate 128 and HLS give "MP3 · 128 kbps
  // · HLS".
  if (record.bitrate > 0) parts.push_back(std::to_string(record.bitrate) + " kbps");
  if (record.isHLS) parts.push_back("HLS");
  return joinedSummary(parts);
}

}  // namespace tovalune
