#include "text/control_characters.h"

#include <unicode/uchar.h>

namespace tovalune::text {

bool isControlCharacter(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_CC_MASK | U_GC_CF_MASK)) != 0;
}

}  // namespace tovalune::text
