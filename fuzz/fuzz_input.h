#pragma once

// Helpers for the fuzz targets: one input is cut into the pieces a parser needs, and
// stateful parsers get their bytes in blocks of varying sizes, as reads deliver them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovalune::fuzz {

using FuzzBytes = std::span<const std::uint8_t>;

// Stops the run so that the fuzzer (or the replay) reports the input.
[[noreturn]] inline void fail() { __builtin_trap(); }

inline void require(bool condition) {
  if (!condition) fail();
}

// Reads an input from the front.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

  bool empty() const { return rest_.empty(); }

  // The next byte; 0 once the input is used up.
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t value = rest_.front();
    rest_ = rest_.subspan(1);
    return value;
  }

  // The text up to the next line feed (which is consumed), or the rest.
  std::string_view line() {
    const auto text = restText();
    const std::size_t end = text.find('\n');
    const std::size_t taken = end == std::string_view::npos ? text.size() : end + 1;
    rest_ = rest_.subspan(taken);
    return text.substr(0, end == std::string_view::npos ? text.size() : end);
  }

  FuzzBytes rest() const { return rest_; }
  std::string_view restText() const { return {reinterpret_cast<const char*>(rest_.data()), rest_.size()}; }

 private:
  FuzzBytes rest_;
};

// `data` cut into blocks: one block for shape 0, else sizes from 1 up to 4 * shape drawn
// from a small generator seeded by the shape, so that every boundary gets hit.
inline std::vector<FuzzBytes> blocks(FuzzBytes data, std::uint8_t shape) {
  std::vector<FuzzBytes> result;
  if (shape == 0) {
    result.push_back(data);
    return result;
  }
  std::uint32_t state = shape;
  std::size_t offset = 0;
  while (offset < data.size()) {
    state = state * 1'103'515'245U + 12'345U;
    const std::size_t size = std::min<std::size_t>(1 + (state >> 16) % (4U * shape), data.size() - offset);
    result.push_back(data.subspan(offset, size));
    offset += size;
  }
  return result;
}

}  // namespace tovalune::fuzz
