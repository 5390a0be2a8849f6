// The name rules of RadioBrowserStationGroup: tokens, noise words, normalised and
// cleaned names, and registrable domains.

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_set>

#include <QLocale>

#include "directory/radio_browser_station_group.h"
#include "library/stream_address_key.h"
#include "text/case.h"
#include "text/code_points.h"
#include "text/regex.h"
#include "text/segments.h"

namespace tovalune {
namespace {

using TextSet = std::unordered_set<std::string_view>;

// These are compared with folded tokens, so the entries are lowercase.
const TextSet& noiseWords() {
  static const TextSet words{"aac", "aacp", "aacplus", "heaac", "mp3",  "ogg", "opus", "flac",     "vorbis",
                             "hls", "hq",   "lq",      "k",     "kbps", "kbit", "kb",  "meta", "metadata"};
  return words;
}

const TextSet& bitrateSuffixes() {
  static const TextSet suffixes{"k", "kbps", "kbit", "kb"};
  return suffixes;
}

// A bare number is noise only when it is one of these bitrates, so 128 is noise but 100 is not.
bool isCommonBitrate(std::int64_t value) {
  static const std::unordered_set<std::int64_t> bitrates{24, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  return bitrates.contains(value);
}

const TextSet& genericSecondLevelLabels() {
  static const TextSet labels{"co", "com", "org", "net", "ac", "gov", "edu"};
  return labels;
}

// Separators are trimmed from the ends of display names: white space, hyphen, en and em dash,
// vertical bar, middle dot, comma, colon and slash.
bool isNameSeparator(char32_t c) {
  static constexpr std::u32string_view kSeparators = U"-\u2013\u2014|\u00B7,:/";
  return text::isWhitespaceOrNewline(c) || kSeparators.find(c) != std::u32string_view::npos;
}

// A trailing remark in brackets with the white space around it; the brackets need not
// be of one kind.
const text::Regex& trailingBracketPattern() {
  // Only a bracket group that ends the text matches. In "Jazz FM (128k)" the match is " (128k)".
  static const text::Regex pattern = *text::Regex::compile(R"(\s*[\(\[][^\)\]]*[\)\]]\s*$)");
  return pattern;
}

// Case and diacritics are both folded, using the given locale's rules.
std::string foldedName(std::string_view text, const std::string& locale) {
  return text::folded(text, {.caseInsensitive = true, .diacriticInsensitive = true, .locale = locale});
}

// Only the first code point of a grapheme cluster is tested; an empty cluster fails.
bool firstCodePointIs(std::string_view cluster, bool (*test)(char32_t)) {
  const std::u32string codePoints = text::toCodePoints(cluster);
  return !codePoints.empty() && test(codePoints.front());
}

// An optional sign, then ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  // std::from_chars takes a leading minus but not a plus, so a plus is removed here. "+-5" is
  // refused so that it does not parse as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // All of the text must be consumed: "128k", an empty text and values beyond the int64 range all
  // give nullopt.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An empty token list counts as all noise.
bool allNoise(const std::vector<std::string>& tokens) {
  for (const std::string& token : tokens) {
    if (!RadioBrowserStationGroup::isNoiseToken(token)) return false;
  }
  return true;
}

std::string trimmedOfSeparators(std::string_view text) {
  const std::u32string codePoints = text::toCodePoints(text);
  std::size_t begin = 0;
  std::size_t end = codePoints.size();
  while (begin < end && isNameSeparator(codePoints[begin])) ++begin;
  while (end > begin && isNameSeparator(codePoints[end - 1])) --end;
  return text::fromCodePoints(std::u32string_view(codePoints).substr(begin, end - begin));
}

std::string trimmedOfWhitespace(std::string_view text) {
  const std::u32string codePoints = text::toCodePoints(text);
  std::size_t begin = 0;
  std::size_t end = codePoints.size();
  while (begin < end && text::isWhitespaceOrNewline(codePoints[begin])) ++begin;
  while (end > begin && text::isWhitespaceOrNewline(codePoints[end - 1])) --end;
  return text::fromCodePoints(std::u32string_view(codePoints).substr(begin, end - begin));
}

// Byte offset of the last word: just after the last white-space character; none when
// the text has no white space.
std::optional<std::size_t> lastWordStart(std::string_view text) {
  // Offsets advance by whole clusters, so the start falls on a cluster boundary. For "Rock FM" it
  // is 5, the byte after the space.
  std::optional<std::size_t> start;
  std::size_t offset = 0;
  for (const std::string& cluster : text::graphemes(text)) {
    offset += cluster.size();
    if (firstCodePointIs(cluster, text::isWhitespaceOrNewline)) start = offset;
  }
  return start;
}

}  // namespace

// This is the system locale's name, such as en_US, used for folding.
std::string RadioBrowserStationGroup::userLocale() { return QLocale::system().name().toStdString(); }

std::vector<std::string> RadioBrowserStationGroup::searchTokens(std::string_view text, const std::string& locale) {
  return text::letterOrNumberRuns(foldedName(text, locale));
}

bool RadioBrowserStationGroup::tokensMatchQuery(const std::vector<std::string>& queryTokens,
                                                const std::vector<std::string>& nameTokens) {
  for (const std::string& query : queryTokens) {
    bool found = false;
    for (const std::string& name : nameTokens) {
      if (name.starts_with(query)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

bool RadioBrowserStationGroup::isNoiseToken(std::string_view token) {
  if (noiseWords().contains(token)) return true;
  // runEnd is the byte length of the leading clusters whose first code point is numeric; it splits
  // the token into a number and a suffix.
  std::size_t runEnd = 0;
  for (const std::string& cluster : text::graphemes(token)) {
    if (!firstCodePointIs(cluster, text::hasNumericType)) break;
    runEnd += cluster.size();
  }
  if (runEnd == 0) return false;
  const std::string_view run = token.substr(0, runEnd);
  // Number characters other than ASCII digits (superscripts, fractions) do not parse.
  for (const char c : run) {
    if (c < '0' || c > '9') return false;
  }
  const auto value = decimalInteger(run);
  if (!value) return false;
  const std::string_view rest = token.substr(runEnd);
  // With a listed suffix any number is noise ("100kbps"). Without a suffix only common bitrates
  // are. Another suffix, as in "24h", keeps the token.
  if (!rest.empty()) return bitrateSuffixes().contains(rest);
  return isCommonBitrate(*value);
}

std::string RadioBrowserStationGroup::normalizedName(std::string_view name, const std::string& locale) {
  std::string folded = foldedName(name, locale);
  // Unlike cleanedDisplayName, this drops the trailing bracket group whatever it holds.
  if (const auto match = trailingBracketPattern().firstMatch(folded)) {
    folded.erase(match->range().begin, match->range().length());
  }
  std::string key;
  for (const std::string& token : text::letterOrNumberRuns(folded)) {
    // Tokens are joined without spaces, so "Jazz FM (128k)" and "JazzFM" both give "jazzfm".
    if (!isNoiseToken(token)) key += token;
  }
  return key;
}

std::string RadioBrowserStationGroup::cleanedDisplayName(std::string_view name, const std::string& locale) {
  std::string working = trimmedOfWhitespace(name);
  const std::vector<std::string> tokens = searchTokens(working, locale);
  // A name with no tokens, or only noise, is returned untouched rather than emptied.
  if (tokens.empty() || allNoise(tokens)) return std::string(name);
  // Each pass trims separators, then drops an all-noise trailing bracket or last word, until
  // neither applies. "Jazz FM - MP3 128" loses "128", then "MP3", then the dash, leaving "Jazz
  // FM".
  while (true) {
    working = trimmedOfSeparators(working);
    if (const auto match = trailingBracketPattern().firstMatch(working)) {
      if (allNoise(searchTokens(match->in(working), locale))) {
        working.erase(match->range().begin, match->range().length());
        continue;
      }
    }
    const auto start = lastWordStart(working);
    // With no white space left there is one word, so the last-word step never removes the only
    // word.
    if (!start) break;
    const std::vector<std::string> lastTokens = searchTokens(std::string_view(working).substr(*start), locale);
    // A last word with no letters or digits, such as "&", also stops the loop.
    if (lastTokens.empty() || !allNoise(lastTokens)) break;
    working.erase(*start);
  }
  return working;
}

std::string RadioBrowserStationGroup::registrableDomain(std::string_view host) {
  const std::string lowered = text::lowercased(host);
  std::vector<std::string_view> labels;
  std::string_view rest = lowered;
  while (!rest.empty()) {
    const std::size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    // Empty labels from doubled, leading or trailing dots are skipped.
    if (!label.empty()) labels.push_back(label);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  bool someLabelIsNotNumeric = false;
  for (const std::string_view label : labels) {
    if (!decimalInteger(label)) someLabelIsNotNumeric = true;
  }
  std::size_t kept = labels.size();
  // Hosts of at most two labels, and all-numeric hosts such as IPv4 addresses, are kept whole.
  if (labels.size() > 2 && someLabelIsNotNumeric) {
    const bool genericSecondLevel =
        labels.back().size() == 2 && genericSecondLevelLabels().contains(labels[labels.size() - 2]);
    // Three labels are kept when a generic second level sits under a two-letter top level:
    // "radio.example.co.uk" gives "example.co.uk", while "stream.example.com" gives "example.com".
    kept = genericSecondLevel ? 3 : 2;
  }
  std::string domain;
  // kept never exceeds labels.size(), so the start index cannot wrap; an empty host gives an empty
  // domain.
  for (std::size_t i = labels.size() - kept; i < labels.size(); ++i) {
    if (!domain.empty()) domain += '.';
    domain += labels[i];
  }
  return domain;
}

std::vector<std::string> RadioBrowserStationGroup::registrableDomains(const RadioBrowserStation& record) {
  std::vector<std::string> domains;
  const auto add = [&domains](const net::Url& url) {
    // Only URLs with an authority add a domain. A record yields up to three entries, and they may
    // repeat.
    if (url.hasAuthority()) domains.push_back(registrableDomain(url.decodedHost()));
  };
  add(record.streamURL);
  add(record.resolvedURL);
  if (record.homepageURL) add(*record.homepageURL);
  return domains;
}

std::string RadioBrowserStationGroup::normalizedStreamKey(const net::Url& url) {
  // The qualified name calls the library function rather than this member, which would recurse.
  return ::tovalune::normalizedStreamKey(url);
}

}  // namespace tovalune
