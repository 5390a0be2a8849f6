/*
 * Turns UTF-8 text into NFC or NFD through an ICU normalizer obtained on each call. If getting the
 * normalizer or normalizing fails, the text comes back with only its invalid UTF-8 repaired.
 */
#include "text/normalization.h"

#include <unicode/normalizer2.h>

#include "text/code_points.h"
#include "text/icu_text.h"

namespace tovalune::text {
namespace {

using Instance = const icu::Normalizer2* (*)(UErrorCode&);

std::string normalized(std::string_view text, Instance instance) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  if (U_FAILURE(status)) return replaceInvalidUtf8(text);
  const icu::UnicodeString result = normalizer->normalize(detail::toIcu(text), status);
  if (U_FAILURE(status)) return replaceInvalidUtf8(text);
  return detail::fromIcu(result);
}

}  // namespace

std::string nfc(std::string_view text) { return normalized(text, icu::Normalizer2::getNFCInstance); }

std::string nfd(std::string_view text) { return normalized(text, icu::Normalizer2::getNFDInstance); }

// Identical bytes count as equal without normalizing either side.
bool equalNFC(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

}  // namespace tovalune::text
