#pragma once

// What a recordings folder holds, for checking that no file is left behind.

#include <filesystem>
#include <vector>

namespace tovalune::test {

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

}  // namespace tovalune::test
