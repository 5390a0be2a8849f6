/*
 * Formats numbers with std::to_chars, which ignores the process locale, into stack buffers and
 * copies up to the end pointer it returns. Clamping the decimals keeps fixed output within the
 * buffer sized for the widest finite double.
 */
#include "text/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tovalune::text {
namespace {

// The largest finite double has 309 integer digits; add sign, point and decimals.
constexpr std::size_t kFixedBufferSize = 1 + 309 + 1 + kMaxFixedDecimals + 1;

}  // namespace

std::string formatFixed(double value, int decimals) {
  std::array<char, kFixedBufferSize> buffer{};
  const int precision = std::clamp(decimals, 0, kMaxFixedDecimals);
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
  return std::string(buffer.data(), result.ptr);
}

std::string formatInteger(std::int64_t value) {
  // INT64_MIN needs 20 characters.
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace tovalune::text
