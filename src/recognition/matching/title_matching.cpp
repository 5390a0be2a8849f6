// The stateless title-matching functions of NowPlayingResolver.

#include <algorithm>
#include <array>
#include <cstddef>

#include "recognition/matching/now_playing_resolver.h"
#include "recognition/matching/split_into_words.h"
#include "recognition/matching/title_text.h"
#include "text/normalization.h"
#include "text/regex.h"
#include "text/trim.h"

namespace tovalune::recognition {
namespace {

// Announced and recognised titles agree when most announced words belong to the song
// (its title and artist together) ...
constexpr double minimumAnnouncedWordShare = 0.6;
// ... and at least half of the song's own title words were announced.
constexpr double minimumTitleWordShare = 0.5;
// Shorter compact titles ("Hey", "Run") are contained in too many announcements to be
// evidence on their own.
constexpr std::size_t minimumContainedTitleLength = 4;
// Two normalised titles that differ may still be one song when one extends the other
// slightly ("wonderland"/"wonderlands"); short titles are too easily prefixes.
constexpr std::size_t minimumPrefixTitleLength = 8;
constexpr std::size_t maximumPrefixTitleExtension = 3;
// Half the artist words in common counts as the same performer.
constexpr double minimumArtistWordShare = 0.5;

// Tried in this order when splitting "artist - title".
constexpr std::array<std::string_view, 4> songSeparators = {" - ", " \u2013 ", " \u2014 ", " / "};

bool isStopWord(const std::string& word) {
  static const std::set<std::string> stopWords = {"feat", "ft",  "featuring", "the", "a",
                                                  "an",   "and", "with",      "vs",  "x"};
  return stopWords.contains(word);
}

const std::array<text::Regex, 3>& titleSuffixPatterns() {
  // A featuring credit, a part number (", pt. 2") and a dash suffix naming a version,
  // each with everything after it; applied in this order.
  static const std::array<text::Regex, 3> patterns = {
      *text::Regex::compile(R"(\b(feat|ft|featuring)\b.*$)"),
      *text::Regex::compile(R"(,?\s*\bpt\.?\s*\d+\b.*$)"),
      *text::Regex::compile(R"(\s+-\s+.*\b(mix|remix|edit|version|dub|remaster|remastered|live|instrumental)\b.*$)"),
  };
  return patterns;
}

std::size_t intersectionSize(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::size_t count = 0;
  for (const std::string& word : a) count += b.contains(word) ? 1 : 0;
  return count;
}

double share(std::size_t part, std::size_t whole) {
  return static_cast<double>(part) / static_cast<double>(whole);
}

std::string reducedName(std::string_view text) {
  return title_text::lettersAndDigits(title_text::folded(text));
}

}  // namespace

std::set<std::string> NowPlayingResolver::wordSet(std::string_view text) {
  std::set<std::string> words;
  for (std::string& word : splitIntoWords(title_text::folded(text))) {
    if (!isStopWord(word)) words.insert(std::move(word));
  }
  return words;
}

std::set<std::string> NowPlayingResolver::titleWords(std::string_view title) {
  std::set<std::string> words = wordSet(title_text::blankBrackets(title));
  return words.empty() ? wordSet(title) : words;
}

std::string NowPlayingResolver::compactTitle(std::string_view title) {
  std::string compact = reducedName(title_text::blankBrackets(title));
  return compact.empty() ? reducedName(title) : compact;
}

bool NowPlayingResolver::announcedTitleMatches(std::string_view announced, const RecognizedTrack& track) {
  const std::set<std::string> announcedWords = titleWords(announced);
  const std::set<std::string> songTitleWords = titleWords(track.title);
  if (announcedWords.empty() || songTitleWords.empty()) return false;

  // "Artist - Title" announcements spread their words over the song's artist and title.
  std::set<std::string> songWords = titleWords(track.artist.value_or(""));
  songWords.insert(songTitleWords.begin(), songTitleWords.end());
  if (share(intersectionSize(announcedWords, songWords), std::min(announcedWords.size(), songWords.size())) >=
          minimumAnnouncedWordShare &&
      share(intersectionSize(announcedWords, songTitleWords), songTitleWords.size()) >= minimumTitleWordShare) {
    return true;
  }

  // Containment fallback for announcements that run words together or add noise.
  const std::string compactAnnounced = compactTitle(announced);
  const std::string compactSongTitle = compactTitle(track.title);
  if (title_text::characterCount(compactSongTitle) < minimumContainedTitleLength ||
      !title_text::containsCharacters(compactAnnounced, compactSongTitle)) {
    return false;
  }
  const std::string compactArtist = compactTitle(track.artist.value_or(""));
  return compactArtist.empty() || title_text::containsCharacters(compactAnnounced, compactArtist);
}

bool NowPlayingResolver::looksLikeSong(std::string_view title, const std::vector<std::string>& stationNames) {
  std::set<std::string> names;
  for (const std::string& name : stationNames) {
    std::string reduced = reducedName(name);
    if (!reduced.empty()) names.insert(std::move(reduced));
  }
  // A side that is a station name hands the decision to the other side; iterating
  // keeps a title made of many repeated names from nesting calls.
  std::string remaining(title);
  bool decidedBySide = true;
  while (decidedBySide) {
    decidedBySide = false;
    for (const std::string_view separator : songSeparators) {
      const std::size_t position = remaining.find(separator);
      if (position == std::string::npos) continue;
      std::string left = text::trimWhitespace(std::string_view(remaining).substr(0, position));
      std::string right = text::trimWhitespace(std::string_view(remaining).substr(position + separator.size()));
      if (left.empty() || right.empty()) continue;
      // "Station - Artist - Title": the station's name in front says nothing.
      if (names.contains(reducedName(left))) {
        remaining = std::move(right);
      } else if (!names.contains(reducedName(right))) {
        return true;
      } else {
        remaining = std::move(left);
      }
      decidedBySide = true;
      break;
    }
  }
  return false;
}

std::string NowPlayingResolver::normalizedTitle(std::string_view songTitle) {
  std::string title = title_text::folded(title_text::blankBrackets(songTitle));
  for (const text::Regex& suffix : titleSuffixPatterns()) title = suffix.replaceAll(title, " ");
  return reducedName(title);
}

bool NowPlayingResolver::isSameSong(const RecognizedTrack& a, const RecognizedTrack& b) {
  const std::string titleA = normalizedTitle(a.title);
  const std::string titleB = normalizedTitle(b.title);
  if (titleA.empty() || titleB.empty()) return false;
  if (!text::equalNFC(titleA, titleB)) {
    const std::size_t lengthA = title_text::characterCount(titleA);
    const std::size_t lengthB = title_text::characterCount(titleB);
    const std::size_t shorter = std::min(lengthA, lengthB);
    const std::size_t longer = std::max(lengthA, lengthB);
    if (shorter < minimumPrefixTitleLength || longer - shorter > maximumPrefixTitleExtension) return false;
    if (!title_text::startsWithCharacters(titleA, titleB) && !title_text::startsWithCharacters(titleB, titleA)) {
      return false;
    }
  }
  const std::set<std::string> artistA = wordSet(a.artist.value_or(""));
  const std::set<std::string> artistB = wordSet(b.artist.value_or(""));
  if (artistA.empty() || artistB.empty()) return true;
  return share(intersectionSize(artistA, artistB), std::min(artistA.size(), artistB.size())) >= minimumArtistWordShare;
}

}  // namespace tovalune::recognition
