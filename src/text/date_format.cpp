/*
 * Formats a moment with an ICU formatter created on each call in the default locale and time zone.
 */
#include "text/date_format.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include "text/icu_text.h"

namespace tovalune::text {

std::string mediumDateShortTime(std::chrono::sys_time<std::chrono::microseconds> moment) {
  const std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                              icu::Locale::getDefault()));
  // If ICU cannot create the formatter, the result is an empty string.
  if (!format) return {};
  // UDate counts milliseconds since the epoch; duration_cast truncates, so the microseconds below
  // one millisecond are dropped.
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch());
  icu::UnicodeString result;
  format->format(static_cast<UDate>(milliseconds.count()), result);
  return detail::fromIcu(result);
}

}  // namespace tovalune::text
