#pragma once

// The deterministic number source behind the generated placeholder artwork: the same
// seed text gives the same draws on every machine and every run.

#include <cstdint>
#include <string_view>

namespace tovalune::recognition {

// First 8 bytes of the SHA-256 of the text's UTF-8 bytes, read little-endian.
std::uint64_t ripplesSeedValue(std::string_view seed);

// SplitMix64: every draw adds the golden-ratio increment to the state and mixes it.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t state) : state_(state) {}

    std::uint64_t next();
    // The top 53 bits of the next draw as a number in [0, 1).
    double nextUnit();

private:
    std::uint64_t state_;
};

} // namespace tovalune::recognition
