/*
 * Creates a uniquely named directory under the system temp directory with mkdtemp, hands out paths
 * and files inside it, and deletes the whole tree when the owner is destroyed or assigned over. A
 * moved-from object holds an empty path, which remove() treats as nothing to delete, so only the
 * last owner removes a directory.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tovalune::test {

TempDir::TempDir(std::string_view prefix)
{
    const std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp rewrites the trailing six X characters in place, so it needs a writable,
    // NUL-terminated copy of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    }
    // Read back from the buffer, since it now holds the name mkdtemp chose.
    path_ = buffer.data();
}

TempDir::~TempDir()
{
    remove();
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept
{
    // Without this check, self-assignment would delete the directory and then keep the emptied
    // path.
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

std::filesystem::path TempDir::file(std::string_view relative) const
{
    return path_ / std::filesystem::path(relative);
}

std::filesystem::path TempDir::writeFile(std::string_view relative, std::string_view contents) const
{
    const std::filesystem::path target = file(relative);
    // Missing folders such as "a/b" in "a/b/c.txt" are made first.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream stream(target, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes, so a write that fails only at flush time still shows in the stream state
    // checked below.
    stream.close();
    if (!stream) {
        throw std::runtime_error("could not write " + target.string());
    }
    return target;
}

void TempDir::remove() noexcept
{
    if (path_.empty()) {
        return;
    }
    std::error_code error;
    // The error_code overload keeps remove() from throwing, which noexcept requires.
    std::filesystem::remove_all(path_, error);
    if (error) {
        // A test may have made a folder read-only to provoke a failure: give the owner access back and retry.
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            // Symlinked directories are skipped so that no permissions outside the tree are
            // changed.
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(path_, ignored);
    }
    // Cleared even when removal failed, so a second call does nothing.
    path_.clear();
}

} // namespace tovalune::test
