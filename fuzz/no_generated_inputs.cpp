/*
 * An empty generated-input list, for replays of targets needing none.
 */
#include "generated_inputs.h"

namespace tovalune::fuzz {

std::vector<std::string> generatedInputs() { return {}; }

}  // namespace tovalune::fuzz
