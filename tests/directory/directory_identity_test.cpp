#include "directory/directory_identity.h"

#include <gtest/gtest.h>

namespace tovalune {
namespace {

TEST(DirectoryIdentity, WebsiteIsTheDirectoryHomePageOverHttps) {
  EXPECT_EQ(directoryWebsiteURL().toString(), "https://www.radio-browser.info/");
  EXPECT_EQ(directoryWebsiteURL().scheme(), "https");
}

TEST(DirectoryIdentity, UserAgentNamesTheVersionOrDevelopment) {
  EXPECT_EQ(directoryUserAgent("1.2.3"), "Tovalune/1.2.3");
  EXPECT_EQ(directoryUserAgent(""), "Tovalune/development");
  EXPECT_TRUE(directoryUserAgent().starts_with("Tovalune/"));
  EXPECT_NE(directoryUserAgent(), "Tovalune/");
}

}  // namespace
}  // namespace tovalune
