#include "text/normalization.h"

#include <gtest/gtest.h>

namespace tovalune::text {
namespace {

TEST(Normalization, ComposeAndDecompose) {
  EXPECT_EQ(nfc("Cafe\u0301"), "Caf\u00E9");
  EXPECT_EQ(nfd("Caf\u00E9"), "Cafe\u0301");
  EXPECT_EQ(nfc("\u212B"), "\u00C5");  // ANGSTROM SIGN is canonically Å
  EXPECT_EQ(nfc("\uFB01"), "\uFB01");  // compatibility ligature stays
  EXPECT_EQ(nfc("a\xFF"), "a\uFFFD");
}

TEST(Normalization, EqualityUpToCanonicalEquivalence) {
  EXPECT_TRUE(equalNFC("Caf\u00E9", "Cafe\u0301"));
  EXPECT_TRUE(equalNFC("a\u0323\u0307", "a\u0307\u0323"));  // mark order
  EXPECT_FALSE(equalNFC("Cafe", "Caf\u00E9"));
  EXPECT_FALSE(equalNFC("\uFB01", "fi"));
}

}  // namespace
}  // namespace tovalune::text
