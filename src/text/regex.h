#pragma once

// Regular expressions in the ICU dialect (\b, \s, \d and classes are Unicode-aware),
// matched over UTF-8 text with byte offsets into the text that was passed in.
// A Regex is immutable; one instance may be used from several threads at once.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::text {

struct RegexOptions {
  bool caseInsensitive = false;
  // ^ and $ match at line boundaries, not only at the ends of the text.
  bool multiline = false;
  // . also matches line terminators.
  bool dotAll = false;
};

// Half-open byte range [begin, end) in the searched text.
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t length() const { return end - begin; }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct RegexMatch {
  // [0] is the whole match; [n] is capture group n, empty when that group took no part.
  std::vector<std::optional<ByteRange>> groups;

  ByteRange range() const { return *groups.front(); }
  // The text of `group` within `text` (the text that was searched); empty when the
  // group took no part or does not exist.
  std::string_view in(std::string_view text, std::size_t group = 0) const;
};

class Regex {
 public:
  // Nothing when the pattern is not valid ICU syntax.
  static std::optional<Regex> compile(std::string_view pattern, RegexOptions options = {});

  // The whole text matches.
  bool matches(std::string_view text) const;
  // Some part of the text matches.
  bool contains(std::string_view text) const;
  // The leftmost match.
  std::optional<RegexMatch> firstMatch(std::string_view text) const;
  // All non-overlapping matches, left to right.
  std::vector<RegexMatch> allMatches(std::string_view text) const;
  // Every match replaced by the template: $0..$n and ${name} insert groups, "\" quotes
  // the next character. Ill-formed UTF-8 in `text` comes out as U+FFFD.
  std::string replaceAll(std::string_view text, std::string_view replacementTemplate) const;

  const std::string& pattern() const { return pattern_; }

 private:
  struct Compiled;

  Regex(std::string pattern, std::shared_ptr<const Compiled> compiled);

  std::string pattern_;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace tovalune::text
