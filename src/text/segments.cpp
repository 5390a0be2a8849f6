/*
 * Splits UTF-8 text with ICU break iterators in the root locale. The input is repaired first,
 * segmentsOf reads it in place and cuts it at each boundary, and the public functions then filter
 * or merge the pieces: graphemes keeps every cluster, words drops segments with no letter or
 * number, and letterOrNumberRuns joins consecutive clusters that start with a letter or number.
 */
#include "text/segments.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include "text/code_points.h"
#include "text/icu_text.h"

namespace tovalune::text {
namespace {

using BreakIteratorFactory = icu::BreakIterator* (*)(const icu::Locale&, UErrorCode&);

using detail::UTextCloser;

// The segments of `text` (valid UTF-8) between the boundaries of one ICU break
// iterator; the boundaries are byte offsets because the iterator reads UTF-8 directly.
std::vector<std::string> segmentsOf(const std::string& text, BreakIteratorFactory create) {
  std::vector<std::string> result;
  // Empty text yields no segments, before any ICU work.
  if (text.empty()) return result;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextCloser> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
  std::unique_ptr<icu::BreakIterator> iterator(create(icu::Locale::getRoot(), status));
  // If ICU cannot set up, the whole text becomes one segment, so concatenating the result still
  // gives the text back.
  if (U_FAILURE(status) || !iterator) return {text};
  iterator->setText(utext.get(), status);
  if (U_FAILURE(status)) return {text};
  int32_t start = iterator->first();
  // Each pair of adjacent boundaries is one segment; for "a b" under word rules, the boundaries 0,
  // 1, 2 and 3 give "a", " " and "b".
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
    result.emplace_back(text, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }
  return result;
}

bool containsLetterOrNumber(std::string_view segment) {
  for (const char32_t c : toCodePoints(segment)) {
    if (isLetterOrNumber(c)) return true;
  }
  return false;
}

bool startsWithLetterOrNumber(std::string_view cluster) {
  const std::u32string codePoints = toCodePoints(cluster);
  // Only the first code point is tested, so a cluster such as "e" + U+0301 counts by its "e"
  // alone.
  return !codePoints.empty() && (isLetter(codePoints.front()) || hasNumericType(codePoints.front()));
}

}  // namespace

std::vector<std::string> graphemes(std::string_view text) {
  return segmentsOf(replaceInvalidUtf8(text), icu::BreakIterator::createCharacterInstance);
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> result;
  for (std::string& segment : segmentsOf(replaceInvalidUtf8(text), icu::BreakIterator::createWordInstance)) {
    if (containsLetterOrNumber(segment)) result.push_back(std::move(segment));
  }
  return result;
}

std::vector<std::string> letterOrNumberRuns(std::string_view text) {
  std::vector<std::string> result;
  std::string run;
  for (const std::string& cluster : graphemes(text)) {
    if (startsWithLetterOrNumber(cluster)) {
      run += cluster;
    } else if (!run.empty()) {
      result.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) result.push_back(std::move(run));
  return result;
}

}  // namespace tovalune::text
