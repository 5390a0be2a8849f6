/*
 * Orders texts with an ICU collator that has numeric collation on, taken from a per-thread cache
 * keyed by locale id. Both texts are made valid UTF-8 first. If the collator cannot be opened or
 * the comparison fails, the result falls back to byte order.
 */
#include "text/localized_compare.h"

#include <map>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "text/code_points.h"

namespace tovalune::text {
namespace {

// Opening a collator costs far more than a comparison, and sorts compare often: each
// thread keeps one per locale it has used.
const icu::Collator* collatorFor(const std::string& locale) {
  // Each thread has its own map, so collators are never shared between threads; each lives until
  // its thread ends.
  thread_local std::map<std::string, std::unique_ptr<icu::Collator>> collators;
  auto found = collators.find(locale);
  if (found == collators.end()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str()), status));
    // A failed open is cached as null, so a bad locale id is not retried on every comparison and
    // keeps using byte order.
    if (U_FAILURE(status)) collator.reset();
    // Numeric collation compares runs of digits by value, so "2" sorts before "10".
    if (collator) collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    found = collators.emplace(locale, std::move(collator)).first;
  }
  return found->second.get();
}

}  // namespace

int localizedStandardCompare(std::string_view a, std::string_view b, const std::string& locale) {
  const icu::Collator* collator = collatorFor(locale);
  const std::string validA = replaceInvalidUtf8(a);
  const std::string validB = replaceInvalidUtf8(b);
  if (collator == nullptr) return validA.compare(validB);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = collator->compareUTF8(validA, validB, status);
  if (U_FAILURE(status)) return validA.compare(validB);
  // UCollationResult is -1, 0 or 1.
  return static_cast<int>(result);
}

}  // namespace tovalune::text
