#include <gtest/gtest.h>

#include "text/localized_compare.h"

namespace tovalune::text {
namespace {

TEST(LocalizedStandardCompare, NumbersByValueLettersByTheLocale) {
  EXPECT_LT(localizedStandardCompare("Radio 2", "Radio 10", "en_US"), 0);
  EXPECT_GT(localizedStandardCompare("Radio 10", "Radio 9", "en_US"), 0);
  EXPECT_EQ(localizedStandardCompare("Jazz", "Jazz", "de_DE"), 0);
  EXPECT_LT(localizedStandardCompare("apple", "Banana", "en_US"), 0);
  // German sorts Ä with A; Swedish puts it after Z.
  EXPECT_LT(localizedStandardCompare("\u00C4gypten", "Bahamas", "de_DE"), 0);
  EXPECT_GT(localizedStandardCompare("\u00C4gypten", "Bahamas", "sv_SE"), 0);
  // Ill-formed UTF-8 compares, it does not fail.
  EXPECT_NE(localizedStandardCompare("a\xff", "b", "en_US"), 0);
}

}  // namespace
}  // namespace tovalune::text
