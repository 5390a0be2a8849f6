#pragma once

// Failure messages are written without a closing full stop ("The stream format changed while
// recording"), and system texts have none ("Permission denied"); a sentence told after one needs it.

#include <string>

namespace tovalune {

inline std::string joinedSentences(const std::string& first, const std::string& second)
{
    if (first.empty())
        return second;
    const char last = first.back();
    return first + (last == '.' || last == '!' || last == '?' ? " " : ". ") + second;
}

}  // namespace tovalune
