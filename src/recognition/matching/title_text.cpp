/*
 * Reduces titles to forms that can be compared: case and diacritics are folded and the result
 * normalised to NFC, only letter and number runs are kept, and bracketed parts are blanked with
 * one shared pattern. Prefix and substring tests compare whole grapheme clusters, so a match never
 * ends inside a character.
 */
#include "recognition/matching/title_text.h"

#include <algorithm>
#include <vector>

#include "text/case.h"
#include "text/normalization.h"
#include "text/regex.h"
#include "text/segments.h"

namespace tovalune::recognition::title_text {
namespace {

// The pattern is compiled once, on first use, and shared by every call. Each alternative runs from
// an opening bracket to the first closer of its own kind, so "a (b [c]) d" becomes "a   d".
const text::Regex& bracketPattern() {
  static const text::Regex pattern = *text::Regex::compile(R"(\([^)]*\)|\[[^\]]*\]|\{[^}]*\})");
  return pattern;
}

}  // namespace

std::string folded(std::string_view value) {
  // NFC is applied last so that it normalises the output of both earlier steps.
  return text::nfc(text::lowercased(text::folded(value)));
}

std::string lettersAndDigits(std::string_view value) {
  std::string result;
  // Runs are joined with nothing between them and keep their case, so "Hey, Jude!" gives
  // "HeyJude".
  for (const std::string& run : text::letterOrNumberRuns(value)) result += run;
  return result;
}

std::string blankBrackets(std::string_view value) {
  return bracketPattern().replaceAll(value, " ");
}

std::size_t characterCount(std::string_view value) {
  // A letter followed by a combining accent counts as one character, not as two code points or as
  // its bytes.
  return text::graphemes(value).size();
}

bool startsWithCharacters(std::string_view value, std::string_view prefix) {
  const std::vector<std::string> characters = text::graphemes(value);
  const std::vector<std::string> prefixCharacters = text::graphemes(prefix);
  // The size check keeps std::equal from reading past the end of value. Clusters are compared with
  // equalNFC, so different compositions of the same character still match. An empty prefix always
  // matches.
  return prefixCharacters.size() <= characters.size() &&
         std::equal(prefixCharacters.begin(), prefixCharacters.end(), characters.begin(), text::equalNFC);
}

bool containsCharacters(std::string_view value, std::string_view part) {
  const std::vector<std::string> characters = text::graphemes(value);
  const std::vector<std::string> partCharacters = text::graphemes(part);
  // std::search returns begin for an empty part, so an empty part is always contained.
  return std::search(characters.begin(), characters.end(), partCharacters.begin(), partCharacters.end(),
                     text::equalNFC) != characters.end();
}

}  // namespace tovalune::recognition::title_text
