#include "text/case.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include "text/icu_text.h"

namespace tovalune::text {
namespace {

bool isTurkic(const std::string& locale) {
  const std::string language = icu::Locale(locale.c_str()).getLanguage();
  return language == "tr" || language == "az";
}

// Fullwidth and halfwidth forms replaced by their compatibility decomposition.
icu::UnicodeString normalWidth(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString result;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
    icu::UnicodeString decomposition;
    if ((type == U_DT_WIDE || type == U_DT_NARROW) && nfkd->getDecomposition(c, decomposition)) {
      result.append(decomposition);
    } else {
      result.append(c);
    }
  }
  return result;
}

icu::UnicodeString withoutNonspacingMarks(const icu::UnicodeString& decomposed) {
  icu::UnicodeString result;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    if (u_charType(c) != U_NON_SPACING_MARK) result.append(c);
  }
  return result;
}

bool isAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string asciiLowercased(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace

// ASCII text has nothing to decompose, no marks and no wide forms, and its case mapping is
// plain: it skips ICU, which is most of the cost of a search or a song key over thousands
// of entries.
std::string lowercased(std::string_view text) {
  if (isAscii(text)) return asciiLowercased(text);
  icu::UnicodeString value = detail::toIcu(text);
  return detail::fromIcu(value.toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
  icu::UnicodeString value = detail::toIcu(text);
  return detail::fromIcu(value.toUpper(icu::Locale::getRoot()));
}

std::string folded(std::string_view text, const FoldOptions& options) {
  if (isAscii(text)) {
    if (!options.caseInsensitive) return std::string(text);
    // Turkic rules fold "I" to a dotless "ı".
    if (text.find('I') == std::string_view::npos || options.locale.empty() || !isTurkic(options.locale)) {
      return asciiLowercased(text);
    }
  }
  icu::UnicodeString value = detail::toIcu(text);
  if (options.widthInsensitive) value = normalWidth(value);
  // Case folding comes before decomposition so that Turkic rules see "İ" whole.
  if (options.caseInsensitive) {
    value.foldCase(isTurkic(options.locale) ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return detail::fromIcu(value);
  icu::UnicodeString decomposed = nfd->normalize(value, status);
  if (options.diacriticInsensitive) decomposed = withoutNonspacingMarks(decomposed);
  icu::UnicodeString result = nfc->normalize(decomposed, status);
  if (U_FAILURE(status)) return detail::fromIcu(value);
  return detail::fromIcu(result);
}

}  // namespace tovalune::text
