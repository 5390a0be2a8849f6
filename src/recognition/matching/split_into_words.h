#pragma once

// The word splitter of title matching, shared with the grouping of directory stations.

#include <string>
#include <string_view>
#include <vector>

namespace tovalune::recognition {

// The maximal runs of characters that are letters or numbers, in text order; every
// other character separates, and no piece is empty. No folding.
std::vector<std::string> splitIntoWords(std::string_view text);

}  // namespace tovalune::recognition
