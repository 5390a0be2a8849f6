/*
 * Splits text into its letter-or-number runs by handing it whole to the text segment helper.
 */
#include "recognition/matching/split_into_words.h"

#include "text/segments.h"

namespace tovalune::recognition {

std::vector<std::string> splitIntoWords(std::string_view text) {
  return text::letterOrNumberRuns(text);
}

}  // namespace tovalune::recognition
