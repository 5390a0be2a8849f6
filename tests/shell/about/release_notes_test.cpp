// Markdown → display blocks: kinds from the enclosing blocks, ids without gaps, inline
// styling kept in one block, and the resource lookup.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "library/resource_locator.h"
#include "shell/about/release_notes.h"
#include "support/temp_dir.h"

namespace tovalune::test {
namespace {

using Kind = ReleaseNotes::Kind;

// One expected block: its kind and its plain text, compared in order by expectBlocks.
struct Expected {
    Kind kind;
    std::string text;
};

// Parses the markdown and checks the blocks in order: each id must equal its position (0, 1, 2,
// …), so ids have no gaps, and each kind and plain text must match. The markdown is streamed into
// every failure message, so a failing case names its own input.
void expectBlocks(const std::string& markdown, const std::vector<Expected>& expected)
{
    const ReleaseNotes notes = ReleaseNotes::parse(markdown);
    // ASSERT rather than EXPECT, because the loop below indexes notes.blocks by the expected count
    // and would run past its end if the counts differed.
    ASSERT_EQ(notes.blocks.size(), expected.size()) << markdown;
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const ReleaseNotes::Block& block = notes.blocks[index];
        EXPECT_EQ(block.id, static_cast<int>(index)) << markdown;
        EXPECT_EQ(block.kind, expected[index].kind) << markdown << " block " << index;
        EXPECT_EQ(block.text.plainText(), expected[index].text) << markdown << " block " << index;
    }
}

// Empty text, whitespace alone and thematic breaks alone all give an empty block list.
TEST(ReleaseNotes, BlankTextGivesNoBlocks)
{
    expectBlocks("", {});
    expectBlocks(" \n\n\t\n", {});
    expectBlocks("---\n\n***\n", {});
}

TEST(ReleaseNotes, ReadsNothingPastTheGivenText)
{
    // The text ends right before a page that cannot be read: a parser that looks one byte
    // past the given length faults instead of reading what happens to follow.
    const long page = ::sysconf(_SC_PAGESIZE);
    // Two anonymous pages are mapped, and the second is made unreadable below.
    void* mapped = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const pages = static_cast<char*>(mapped);
    ASSERT_EQ(::mprotect(pages + page, page, PROT_NONE), 0);
    // Each input ends inside a construct: an unclosed link destination, or a list item or heading
    // with no final newline.
    for (const std::string_view markdown : {"[x](", "a [link](", "* item", "# Heading"}) {
        // Copying to the page end minus the size makes the last input byte the last readable byte.
        // For example, the 4 bytes of "[x](" sit at offsets page-4 through page-1.
        char* const text = pages + page - markdown.size();
        std::memcpy(text, markdown.data(), markdown.size());
        const ReleaseNotes notes = ReleaseNotes::parse(std::string_view(text, markdown.size()));
        // Even the unfinished inputs still yield exactly one block each.
        EXPECT_EQ(notes.blocks.size(), 1u) << markdown;
    }
    ::munmap(mapped, 2 * page);
}

TEST(ReleaseNotes, BlockKindsFollowTheInnermostHeadingOrList)
{
    expectBlocks("# What’s new\n\nFaster start.\n\n1. One\n2. Two\n",
                 {{ReleaseNotes::Heading{1}, "What’s new"},
                  {ReleaseNotes::Paragraph{}, "Faster start."},
                  {ReleaseNotes::NumberedItem{1}, "One"},
                  {ReleaseNotes::NumberedItem{2}, "Two"}});
    // The heading level is the count of # marks, so ### gives 3 and ## gives 2 whatever their
    // order.
    expectBlocks("### Small\n\n## Larger\n", {{ReleaseNotes::Heading{3}, "Small"}, {ReleaseNotes::Heading{2}, "Larger"}});
    // The list's start number counts on.
    expectBlocks("3. Third\n4. Fourth\n9. Fifth\n", {{ReleaseNotes::NumberedItem{3}, "Third"},
                                                     {ReleaseNotes::NumberedItem{4}, "Fourth"},
                                                     {ReleaseNotes::NumberedItem{5}, "Fifth"}});
    // Loose items hold paragraphs; the item still decides.
    expectBlocks("- a\n\n- b\n", {{ReleaseNotes::BulletItem{}, "a"}, {ReleaseNotes::BulletItem{}, "b"}});
    // Nested items are flattened into one sequence in document order, and each item takes its kind
    // from its innermost list. The outer numbered list carries on at 2 after the inner bullets.
    expectBlocks("1. Outer\n   - inner one\n   - inner two\n2. Next\n",
                 {{ReleaseNotes::NumberedItem{1}, "Outer"},
                  {ReleaseNotes::BulletItem{}, "inner one"},
                  {ReleaseNotes::BulletItem{}, "inner two"},
                  {ReleaseNotes::NumberedItem{2}, "Next"}});
    // Only a list starting at 1 may interrupt a paragraph, hence the blank line.
    expectBlocks("- Outer\n\n  7. seven\n  8. eight\n", {{ReleaseNotes::BulletItem{}, "Outer"},
                                                      {ReleaseNotes::NumberedItem{7}, "seven"},
                                                      {ReleaseNotes::NumberedItem{8}, "eight"}});
    // A quote adds no kind of its own, so its text becomes a Paragraph.
    expectBlocks("> Quoted words\n", {{ReleaseNotes::Paragraph{}, "Quoted words"}});
    // A fenced code block also becomes a Paragraph and keeps its trailing newline.
    expectBlocks("```\nlet x = 1\n```\n", {{ReleaseNotes::Paragraph{}, "let x = 1\n"}});
    // A thematic break between paragraphs uses no id.
    expectBlocks("First\n\n---\n\nSecond\n", {{ReleaseNotes::Paragraph{}, "First"}, {ReleaseNotes::Paragraph{}, "Second"}});
    // An empty item gives nothing.
    expectBlocks("- \n- b\n", {{ReleaseNotes::BulletItem{}, "b"}});
}

TEST(ReleaseNotes, InlineStylingStaysInOneBlock)
{
    // Inline spans, entity references in the text and in the link target, and a soft line break
    // are all in one paragraph.
    const ReleaseNotes notes =
        ReleaseNotes::parse("Now **bold** and a [link](https://example.org/a?b=1&amp;c) with `code` &amp; *more*\nlines");
    ASSERT_EQ(notes.blocks.size(), 1u);
    // Each run carries one style. The soft break becomes the leading space of " lines", and &amp;
    // decodes to & both in the text and in the link target.
    const std::vector<StyledRun> expected{
        {.text = "Now "},
        {.text = "bold", .strong = true},
        {.text = " and a "},
        {.text = "link", .link = "https://example.org/a?b=1&c"},
        {.text = " with "},
        {.text = "code", .code = true},
        {.text = " & "},
        {.text = "more", .emphasis = true},
        {.text = " lines"},
    };
    EXPECT_EQ(notes.blocks[0].text.runs, expected);
}

TEST(ReleaseNotes, HtmlStaysText)
{
    // Raw HTML stays literal. The numeric reference &#169; decodes, &#0; becomes U+FFFD, and the
    // unknown named reference stays as written.
    expectBlocks("<b>not bold</b> &#169; &#0; &bogus;\n",
                 {{ReleaseNotes::Paragraph{}, "<b>not bold</b> © \uFFFD &bogus;"}});
}

TEST(ReleaseNotes, ReadFromTheResource)
{
    const TempDir folder;
    const ResourceLocator resources = ResourceLocator::inFolder(folder.path());
    // With no WhatsNew.md in the folder, the result is nullopt.
    EXPECT_EQ(ReleaseNotes::fromResources(resources), std::nullopt);
    folder.writeFile("WhatsNew.md", "\xff\xfe not UTF-8");
    // A file whose content is not UTF-8 also gives nullopt.
    EXPECT_EQ(ReleaseNotes::fromResources(resources), std::nullopt);
    folder.writeFile("WhatsNew.md", "  \n");
    // Whitespace-only but readable content gives a value with no blocks, so an empty file differs
    // from a missing or unreadable one.
    ASSERT_TRUE(ReleaseNotes::fromResources(resources).has_value());
    EXPECT_TRUE(ReleaseNotes::fromResources(resources)->blocks.empty());
    // The notes shipped with the program must parse to at least one block.
    const auto shipped = ReleaseNotes::fromResources(ResourceLocator::bundled());
    ASSERT_TRUE(shipped.has_value());
    EXPECT_FALSE(shipped->blocks.empty());
}

} // namespace
} // namespace tovalune::test
