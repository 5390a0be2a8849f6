#pragma once

// Inputs a replay adds to its corpus: shapes too large for the fuzzer to reach, built
// when the replay runs instead of being stored.

#include <string>
#include <vector>

namespace tovalune::fuzz {

std::vector<std::string> generatedInputs();

}  // namespace tovalune::fuzz
