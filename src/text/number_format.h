#pragma once

// Numbers as fixed texts for logs and protocol strings: always "." as the decimal
// separator and no grouping, whatever the process locale.

#include <cstdint>
#include <string>

namespace tovalune::text {

// Beyond 17 significant digits a double carries no information; 30 leaves room for
// small values and bounds the output buffer.
inline constexpr int kMaxFixedDecimals = 30;

// `decimals` digits after the point, rounded as printf("%.*f") rounds in the C locale
// ("1.5" for (1.5, 1), "2.00" for (1.999, 2)); negative `decimals` count as 0, more
// than kMaxFixedDecimals count as that many. Infinities and NaN give "inf", "-inf"
// and "nan".
std::string formatFixed(double value, int decimals);
std::string formatInteger(std::int64_t value);

}  // namespace tovalune::text
