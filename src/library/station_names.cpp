#include "library/station_names.h"

#include "text/case.h"
#include "text/normalization.h"
#include "text/segments.h"

namespace tovalune {

bool lacksLetterOrNumber(std::string_view text) { return text::letterOrNumberRuns(text).empty(); }

std::string stationNameKey(std::string_view name) {
  // Composed, so that "e" + U+0301 gives the same key as "é" and "e" is no prefix of it.
  std::string key;
  for (const auto& run : text::letterOrNumberRuns(text::nfc(text::lowercased(name)))) key += run;
  return key;
}

bool stationNamesMatch(std::string_view title, std::string_view stationName) {
  const std::string titleKey = stationNameKey(title);
  const std::string nameKey = stationNameKey(stationName);
  if (titleKey.empty() || nameKey.empty()) return false;
  if (titleKey == nameKey) return true;
  return titleKey.starts_with(nameKey) && title.find(" - ") == std::string_view::npos;
}

}  // namespace tovalune
