#include "directory/directory_identity.h"

namespace tovalune {
namespace {

constexpr std::string_view kDirectoryWebsite = "https://www.radio-browser.info/";

#ifdef TOVALUNE_APPLICATION_VERSION
constexpr std::string_view kApplicationVersion = TOVALUNE_APPLICATION_VERSION;
#else
constexpr std::string_view kApplicationVersion;
#endif

}  // namespace

const net::Url& directoryWebsiteURL() {
  // The constant always parses; a failure here is a programming error caught by tests.
  static const net::Url url = net::Url::parse(kDirectoryWebsite).value();
  return url;
}

std::string directoryUserAgent() { return directoryUserAgent(kApplicationVersion); }

std::string directoryUserAgent(std::string_view version) {
  return "Tovalune/" + std::string(version.empty() ? std::string_view("development") : version);
}

}  // namespace tovalune
