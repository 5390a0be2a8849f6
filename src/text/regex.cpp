/*
 * Compiles an ICU pattern once into a Compiled object that copies of a Regex share. Each query
 * runs through a Search, a fresh ICU matcher that reads the caller's UTF-8 text in place, so group
 * positions come out as byte offsets. replaceAll instead matches over a UTF-16 copy and falls back
 * to the repaired input when ICU fails.
 */
#include "text/regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "text/code_points.h"
#include "text/icu_text.h"

namespace tovalune::text {

// Defined here, so the header names no ICU type.
struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

using detail::UTextCloser;

// A matcher of its own for one call (ICU matchers are not thread-safe; the pattern is)
// reading the UTF-8 text in place, so that its indices are byte offsets.
class Search {
 public:
  // Status is checked only after the matcher is created; ICU calls return at once when given a
  // failed status, so a failure in utext_openUTF8 also shows there and leaves the Search invalid.
  Search(const icu::RegexPattern& pattern, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    text_.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    matcher_.reset(pattern.matcher(status));
    if (U_FAILURE(status) || !matcher_) {
      matcher_.reset();
      return;
    }
    // Attaching the UText points the matcher at the original bytes rather than at a converted
    // copy.
    matcher_->reset(text_.get());
  }

  bool valid() const { return matcher_ != nullptr; }

  bool matchesWhole() {
    UErrorCode status = U_ZERO_ERROR;
    return valid() && matcher_->matches(status) && U_SUCCESS(status);
  }

  std::optional<RegexMatch> next() {
    if (!valid()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher_->find(status) || U_FAILURE(status)) return std::nullopt;
    RegexMatch match;
    const int32_t groupCount = matcher_->groupCount();
    match.groups.reserve(static_cast<std::size_t>(groupCount) + 1);
    for (int32_t group = 0; group <= groupCount; ++group) {
      const int64_t begin = matcher_->start64(group, status);
      const int64_t end = matcher_->end64(group, status);
      if (U_FAILURE(status)) return std::nullopt;
      // ICU reports -1 for a group that took no part, for example group 1 of a(b)?c against "ac".
      if (begin < 0) {
        match.groups.emplace_back(std::nullopt);
      } else {
        match.groups.emplace_back(ByteRange{static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
      }
    }
    return match;
  }

 private:
  std::unique_ptr<UText, UTextCloser> text_;
  std::unique_ptr<icu::RegexMatcher> matcher_;
};

}  // namespace

std::string_view RegexMatch::in(std::string_view text, std::size_t group) const {
  if (group >= groups.size() || !groups[group]) return {};
  const ByteRange& range = *groups[group];
  // A range that does not fit `text`, such as one taken from a different searched string, gives an
  // empty view instead of reading out of bounds.
  if (range.begin > range.end || range.end > text.size()) return {};
  return text.substr(range.begin, range.length());
}

Regex::Regex(std::string pattern, std::shared_ptr<const Compiled> compiled)
    : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options) {
  if (!isValidUtf8(pattern)) return std::nullopt;
  uint32_t flags = 0;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.multiline) flags |= UREGEX_MULTILINE;
  if (options.dotAll) flags |= UREGEX_DOTALL;
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern.reset(icu::RegexPattern::compile(detail::toIcu(pattern), flags, parseError, status));
  if (U_FAILURE(status) || !compiled->pattern) return std::nullopt;
  return Regex(std::string(pattern), std::move(compiled));
}

// The whole text must match, so pattern "a" does not match "ab", while contains() finds it there.
bool Regex::matches(std::string_view text) const { return Search(*compiled_->pattern, text).matchesWhole(); }

bool Regex::contains(std::string_view text) const { return firstMatch(text).has_value(); }

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
  return Search(*compiled_->pattern, text).next();
}

// One Search serves the whole loop, so each next() resumes after the previous match; a finished or
// failed find ends the list.
std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
  std::vector<RegexMatch> result;
  Search search(*compiled_->pattern, text);
  while (auto match = search.next()) result.push_back(std::move(*match));
  return result;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString input = detail::toIcu(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return replaceInvalidUtf8(text);
  const icu::UnicodeString result = matcher->replaceAll(detail::toIcu(replacementTemplate), status);
  // A template naming a group the pattern lacks fails as a whole; leave the text as it is.
  if (U_FAILURE(status)) return replaceInvalidUtf8(text);
  return detail::fromIcu(result);
}

}  // namespace tovalune::text
