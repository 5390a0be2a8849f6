#pragma once

// A private temporary directory for one test: created with mkdtemp under the system temp
// directory ($TMPDIR), removed with everything in it when the owner goes away.

#include <filesystem>
#include <string_view>

namespace tovalune::test {

class TempDir {
public:
    // Throws std::runtime_error when the directory cannot be created.
    explicit TempDir(std::string_view prefix = "tovalune-test");
    ~TempDir(); // removes the tree; errors are ignored

    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // path() / relative; nothing is created.
    std::filesystem::path file(std::string_view relative) const;

    // Writes `contents` to path() / relative (parents created, file replaced); returns the path.
    // Throws std::runtime_error on failure.
    std::filesystem::path writeFile(std::string_view relative, std::string_view contents) const;

private:
    void remove() noexcept;

    std::filesystem::path path_;
};

} // namespace tovalune::test
