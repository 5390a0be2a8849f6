#pragma once

// How Tovalune presents itself to the station directory, and where the directory's
// own website is (the About window, the station detail pane and the directory browser
// link to it).

#include <string>
#include <string_view>

#include "net/url.h"

namespace tovalune {

// The directory's public home page; one constant of the program.
const net::Url& directoryWebsiteURL();

// "Tovalune/" and the application version, sent with every directory request.
std::string directoryUserAgent();
// The same for a given version text: "development" stands in for an empty one.
std::string directoryUserAgent(std::string_view version);

}  // namespace tovalune
