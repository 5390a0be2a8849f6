#pragma once

// How a chosen recordings folder is remembered and opened: a bookmark (opaque bytes kept
// in the settings) resolves back to the folder, possibly reported as stale, and using the
// folder may need access to be started and ended. The program uses PathFolderBookmarks;
// tests use a fake that drives the stale, refused and unresolvable branches.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tovalune {

class RecordingFolderBookmarks {
public:
    struct Resolved {
        std::filesystem::path folder;
        bool isStale = false;
    };
    using Bookmark = std::vector<std::uint8_t>;
    // The bookmark, or why none could be made.
    using Made = std::variant<Bookmark, std::string>;

    virtual ~RecordingFolderBookmarks() = default;

    // None when the bookmark no longer leads to a folder.
    virtual std::optional<Resolved> resolve(std::span<const std::uint8_t> bookmark) const = 0;
    virtual Made makeBookmark(const std::filesystem::path& folder) const = 0;
    // False when the system refuses access to the folder.
    virtual bool startAccessing(const std::filesystem::path& folder) = 0;
    virtual void stopAccessing(const std::filesystem::path& folder) = 0;
    // Whether this process may create files in the folder.
    virtual bool isWritable(const std::filesystem::path& folder) const = 0;
};

// Bookmarks are the folder's path in UTF-8. An existing folder always resolves and is
// never stale; access needs no starting; writable means access(W_OK).
class PathFolderBookmarks final : public RecordingFolderBookmarks {
public:
    std::optional<Resolved> resolve(std::span<const std::uint8_t> bookmark) const override;
    Made makeBookmark(const std::filesystem::path& folder) const override;
    bool startAccessing(const std::filesystem::path&) override { return true; }
    void stopAccessing(const std::filesystem::path&) override {}
    bool isWritable(const std::filesystem::path& folder) const override;
};

}  // namespace tovalune
