#pragma once

// Where tests keep files for people to look at (screenshots).

#include <cstdlib>
#include <filesystem>

namespace tovalune::test {

// $TOVALUNE_TEST_ARTIFACTS_DIR, else the working folder's "test-artifacts".
inline std::filesystem::path testArtifactsFolder()
{
    if (const char* folder = std::getenv("TOVALUNE_TEST_ARTIFACTS_DIR"))
        return folder;
    return std::filesystem::current_path() / "test-artifacts";
}

} // namespace tovalune::test
