#pragma once

// How a completing field narrows its suggestions and completes typed text: "contains" and
// "begins with" ignore letter case by the user's locale but not accents.

#include <optional>
#include <string>
#include <vector>

namespace tovalune::stations {

// The suggestions that contain `text` trimmed, in order; all of them when it is blank.
std::vector<std::string> filterSuggestions(const std::vector<std::string>& suggestions, const std::string& text);

// The first of `filtered` that begins with `typed` as it stands; none for an empty text.
std::optional<std::string> completeSuggestion(const std::vector<std::string>& filtered, const std::string& typed);

}  // namespace tovalune::stations
