// The two playlist shapes whose rewrite once grew a hundredfold: short URI lines and
// short URI attributes of one tag line, both under a long playlist URL. Each reference
// comes to some 4 KB, so 5,000 of them pass the rewrite limit.

#include <string>

#include "generated_inputs.h"

namespace tovalune::fuzz {

std::vector<std::string> generatedInputs() {
  const std::string longURL = "https://cdn.example/" + std::string(4000, 'p') + "/index.m3u8\n";
  std::string lines = longURL + "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  std::string tagLine = longURL + "#EXTM3U\n#EXT-X-MAP:";
  for (int index = 0; index < 5000; ++index) {
    lines += "a\n";
    tagLine += "URI=\"a\",";
  }
  return {lines, tagLine + "\n"};
}

}  // namespace tovalune::fuzz
