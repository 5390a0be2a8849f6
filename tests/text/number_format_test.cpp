/*
 * Checks that `formatFixed` and `formatInteger` give the same C-locale texts whatever `LC_NUMERIC`
 * is in effect. One shared function holds every expectation and runs once in the default locale
 * and once under a German locale.
 */
#include "text/number_format.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tovalune::text {
namespace {

// Kept as a function so both tests assert exactly the same cases.
void expectFixedTexts() {
  const std::tuple<double, int, const char*> cases[] = {
      {1.5, 1, "1.5"},
      {2.0, 0, "2"},
      {1.999, 2, "2.00"},
      {0.1, 3, "0.100"},
      {1234567.891, 2, "1234567.89"},  // no grouping
      {-3.25, 1, "-3.2"},              // exact tie rounds to even, as printf
      {2.5, -1, "2"},
      {std::numeric_limits<double>::infinity(), 1, "inf"},
      {-std::numeric_limits<double>::infinity(), 1, "-inf"},
      {std::nan(""), 2, "nan"},
  };
  for (const auto& [value, decimals, expected] : cases) {
    EXPECT_EQ(formatFixed(value, decimals), expected) << value << " " << decimals;
  }
  // "1." plus the decimals, so a request for 1000 decimals is capped at `kMaxFixedDecimals`.
  EXPECT_EQ(formatFixed(1.0, 1000).size(), 2U + kMaxFixedDecimals);
  // The largest double has 309 integer digits, plus "." and one decimal, giving 311 characters.
  EXPECT_EQ(formatFixed(std::numeric_limits<double>::max(), 1).size(), 309U + 2U);
  EXPECT_EQ(formatInteger(1234567), "1234567");
  EXPECT_EQ(formatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(NumberFormat, FixedAndIntegerTextsInCLocale) { expectFixedTexts(); }

// A German LC_NUMERIC uses "," as the decimal separator and "." for grouping; the
// texts must not change.
TEST(NumberFormat, IndependentOfGermanNumericLocale) {
  // The name is copied because later `setlocale` calls may overwrite the buffer it returns.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
  const char* german = nullptr;
  for (const char* name : candidates) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      german = name;
      break;
    }
  }
  // The test skips only when no candidate name was accepted, so the locale is still unchanged at
  // that point.
  if (german == nullptr) GTEST_SKIP() << "no German locale installed";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  // Shows the German separator really reaches `printf`-style formatting before the texts are
  // checked.
  EXPECT_STREQ(printed, "1,5") << "locale not in effect";
  expectFixedTexts();
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace tovalune::text
