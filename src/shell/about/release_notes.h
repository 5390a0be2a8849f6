#pragma once

// Markdown turned into a flat list of display blocks: headings with their level, numbered
// items with their number, bullet items and paragraphs, each with its inline styling. The
// About window's release notes and the welcome pages are written this way.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovalune {

class ResourceLocator;

// A stretch of text with one inline styling.
struct StyledRun {
    std::string text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    // The target of a link, as written.
    std::optional<std::string> link;

    friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

// Inline text: runs in order, adjacent runs differing in styling.
struct StyledText {
    std::vector<StyledRun> runs;

    std::string plainText() const;
    // Appends, merging with the last run when the styling is the same.
    void append(StyledRun run);

    friend bool operator==(const StyledText&, const StyledText&) = default;
};

struct ReleaseNotes {
    struct Heading {
        int level = 1;
        friend bool operator==(const Heading&, const Heading&) = default;
    };
    struct NumberedItem {
        int ordinal = 1;
        friend bool operator==(const NumberedItem&, const NumberedItem&) = default;
    };
    struct Paragraph {
        friend bool operator==(const Paragraph&, const Paragraph&) = default;
    };
    struct BulletItem {
        friend bool operator==(const BulletItem&, const BulletItem&) = default;
    };
    using Kind = std::variant<Heading, NumberedItem, Paragraph, BulletItem>;

    struct Block {
        // The position in `blocks`, from 0 without gaps (also in a page's share of them).
        int id = 0;
        Kind kind;
        // Not trimmed.
        StyledText text;

        friend bool operator==(const Block&, const Block&) = default;
    };

    std::vector<Block> blocks;

    // Never fails: text the parser cannot take becomes one plain paragraph of the trimmed
    // text, or nothing when that is blank.
    static ReleaseNotes parse(std::string_view markdown);
    // "WhatsNew.md"; none when missing or not UTF-8.
    static std::optional<ReleaseNotes> fromResources(const ResourceLocator& resources);

    friend bool operator==(const ReleaseNotes&, const ReleaseNotes&) = default;
};

} // namespace tovalune
