/*
 * Matches by comparing case-folded copies of both texts, folded by the rules of ICU's default
 * locale with marks kept, so "é" does not match "e".
 */
#include "text/localized_search.h"

#include <string>

#include <unicode/locid.h>

#include "text/case.h"

namespace tovalune::text {
namespace {

std::string caseFolded(std::string_view text) {
  // The default locale is read on each call, so a change to it applies from the next match.
  return folded(text, FoldOptions{.caseInsensitive = true,
                                  .diacriticInsensitive = false,
                                  .locale = icu::Locale::getDefault().getName()});
}

}  // namespace

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view search) {
  // An empty search matches nothing, even an empty text.
  if (search.empty()) return false;
  return caseFolded(text).find(caseFolded(search)) != std::string::npos;
}

bool localizedCaseInsensitiveHasPrefix(std::string_view text, std::string_view prefix) {
  if (prefix.empty()) return true;
  return caseFolded(text).starts_with(caseFolded(prefix));
}

}  // namespace tovalune::text
