#include "platform/store/search_folding.h"

#include <algorithm>
#include <array>
#include <optional>

#include "text/case.h"

namespace tovalune::platform {
namespace {

const text::FoldOptions kSearchOptions{.caseInsensitive = true, .diacriticInsensitive = true,
                                       .widthInsensitive = true};
// Below the combining marks, and in General Punctuation (dashes, quotes), no character
// composes with its neighbours once marks are dropped, and case folding is
// context-free, so there a text folds character by character.
constexpr char32_t kLatinEnd = 0x300;
constexpr char32_t kPunctuationStart = 0x2000;
constexpr char32_t kPunctuationEnd = 0x2070;

// C0 controls read as spaces: the trigram index ends a text at a NUL, so a title that
// holds one would otherwise be found by a scan but not by the index. In UTF-8 their
// bytes occur nowhere else.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

void controlsAsSpaces(std::string& text) { std::replace_if(text.begin(), text.end(), isControl, ' '); }

std::string icuFolded(std::string_view text) {
  std::string folded = text::folded(text, kSearchOptions);
  controlsAsSpaces(folded);
  return folded;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

struct FoldTable {
  std::array<std::string, kLatinEnd> latin;
  std::array<std::string, kPunctuationEnd - kPunctuationStart> punctuation;
};

const FoldTable& foldTable() {
  static const auto table = [] {
    FoldTable folded;
    for (char32_t c = 0; c < kLatinEnd; ++c) folded.latin[c] = icuFolded(utf8(c));
    for (char32_t c = kPunctuationStart; c < kPunctuationEnd; ++c) {
      folded.punctuation[c - kPunctuationStart] = icuFolded(utf8(c));
    }
    return folded;
  }();
  return table;
}

// The search form of an ASCII character.
char asciiFolded(char c) {
  if (isControl(c)) return ' ';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAscii(std::string_view text) {
  // No early exit: the loop vectorises, and titles are short.
  unsigned char seen = 0;
  for (const char c : text) seen |= static_cast<unsigned char>(c);
  return seen < 0x80;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Appends the table's form of `text` to `out`; false (out partly written) when some
// character is outside the table or the UTF-8 is not well formed.
bool foldFromTable(std::string_view text, std::string& out) {
  const auto& table = foldTable();
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      out += asciiFolded(static_cast<char>(lead));
    } else if (lead >= 0xC2 && lead <= 0xCB && i + 1 < text.size() && isContinuation(byte(i + 1))) {
      // Two bytes, up to U+02FF.
      out += table.latin[((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F)];
      i += 1;
    } else if (lead == 0xE2 && i + 2 < text.size() && (byte(i + 1) == 0x80 || byte(i + 1) == 0x81) &&
               isContinuation(byte(i + 2))) {
      // Three bytes, U+2000 to U+207F.
      const char32_t c = 0x2000 | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
      if (c >= kPunctuationEnd) return false;
      out += table.punctuation[c - kPunctuationStart];
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// An ASCII text's search form is its lower case with controls as spaces: compared in
// place, first letter first.
bool asciiContains(std::string_view haystack, std::string_view foldedNeedle) {
  if (foldedNeedle.size() > haystack.size()) return false;
  const char first = foldedNeedle.front();
  const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  const bool firstIsSpace = first == ' ';
  const std::size_t last = haystack.size() - foldedNeedle.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (haystack[i] != first && haystack[i] != firstUpper && !(firstIsSpace && isControl(haystack[i]))) continue;
    std::size_t k = 1;
    while (k < foldedNeedle.size() && asciiFolded(haystack[i + k]) == foldedNeedle[k]) ++k;
    if (k == foldedNeedle.size()) return true;
  }
  return false;
}

}  // namespace

std::string searchFolded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (foldFromTable(text, out)) return out;
  return icuFolded(text);
}

std::size_t characterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(static_cast<unsigned char>(c)); }));
}

bool searchFoldedContains(std::string_view haystack, std::string_view foldedNeedle) {
  if (foldedNeedle.empty()) return false;
  if (isAscii(haystack)) return asciiContains(haystack, foldedNeedle);
  thread_local std::string folded;
  folded.clear();
  if (!foldFromTable(haystack, folded)) folded = icuFolded(haystack);
  return folded.find(foldedNeedle) != std::string::npos;
}

}  // namespace tovalune::platform
