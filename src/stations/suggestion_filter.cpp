/*
 * Narrows suggestions by a case-insensitive substring match on the trimmed text and completes
 * typed text with the first remaining suggestion that begins with it; both keep the input order.
 */
#include "stations/suggestion_filter.h"

#include "text/localized_search.h"
#include "text/trim.h"

namespace tovalune::stations {

std::vector<std::string> filterSuggestions(const std::vector<std::string>& suggestions, const std::string& text)
{
    const std::string trimmed = text::trimWhitespaceAndNewlines(text);
    // Whitespace-only text trims to empty and keeps every suggestion.
    if (trimmed.empty())
        return suggestions;
    std::vector<std::string> filtered;
    for (const auto& suggestion : suggestions) {
        if (text::localizedCaseInsensitiveContains(suggestion, trimmed))
            filtered.push_back(suggestion);
    }
    return filtered;
}

std::optional<std::string> completeSuggestion(const std::vector<std::string>& filtered, const std::string& typed)
{
    if (typed.empty())
        return std::nullopt;
    for (const auto& suggestion : filtered) {
        // `typed` is not trimmed here, so " ro" does not complete to "Rock".
        if (text::localizedCaseInsensitiveHasPrefix(suggestion, typed))
            return suggestion;
    }
    return std::nullopt;
}

}  // namespace tovalune::stations
