// The welcome pages split from Markdown at their level-2 headings.

#include <gtest/gtest.h>

#include "library/resource_locator.h"
#include "shell/about/onboarding_document.h"
#include "support/temp_dir.h"

namespace tovalune::test {
namespace {

// Returns the plain text of each block on a page, with markup removed.
std::vector<std::string> bodyTexts(const OnboardingPage& page)
{
    std::vector<std::string> texts;
    for (const auto& block : page.body.blocks)
        texts.push_back(block.text.plainText());
    return texts;
}

TEST(OnboardingDocument, PagesStartAtLevelTwoHeadings)
{
    // Text before the first level-2 heading is dropped. A level-3 heading stays inside its page as
    // a block, and markup is stripped from titles, so "A *styled*" becomes "A styled".
    const auto pages = OnboardingDocument::parse("# Title\n\nIntro never shown.\n\n## A *styled*\n\nFirst page.\n\n"
                                                 "### Detail\n\nStill A.\n\n## B\n\n- one\n- two\n");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].id, 0);
    EXPECT_EQ(pages[0].title, "A styled");
    EXPECT_EQ(bodyTexts(pages[0]), (std::vector<std::string>{"First page.", "Detail", "Still A."}));
    EXPECT_EQ(pages[0].body.blocks[1].kind, ReleaseNotes::Kind(ReleaseNotes::Heading{3}));
    EXPECT_EQ(pages[0].symbolName, "dot.radiowaves.left.and.right");
    // Ids count every block from the start, headings included: Title 0, intro 1, A 2, First page
    // 3, Detail 4, Still A 5, B 6, so "one" is 7.
    EXPECT_EQ(pages[1].title, "B");
    EXPECT_EQ(bodyTexts(pages[1]), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(pages[1].body.blocks[0].kind, ReleaseNotes::Kind(ReleaseNotes::BulletItem{}));
    EXPECT_EQ(pages[1].symbolName, "music.note.list");
    // Blocks keep the ids of the whole document.
    EXPECT_EQ(pages[1].body.blocks[0].id, 7);
}

TEST(OnboardingDocument, SymbolsAndPicturesFollowThePosition)
{
    // The first two positions get fixed symbols and every later one gets "heart". Pictures are
    // numbered from 1. A heading followed directly by another heading leaves an empty body.
    const auto pages = OnboardingDocument::parse("## 1\n## 2\n## 3\n\n## 4\ntext\n");
    ASSERT_EQ(pages.size(), 4u);
    const std::vector<std::string> symbols{"dot.radiowaves.left.and.right", "music.note.list", "heart", "heart"};
    for (std::size_t index = 0; index < pages.size(); ++index) {
        EXPECT_EQ(pages[index].symbolName, symbols[index]);
        EXPECT_EQ(pages[index].pictureName(), "Onboarding-" + std::to_string(index + 1));
    }
    EXPECT_TRUE(pages[0].body.blocks.empty());
}

TEST(OnboardingDocument, WithoutLevelTwoHeadingsThereAreNoPages)
{
    // Empty text, or text with only level-1 or level-3 headings, gives no pages.
    EXPECT_TRUE(OnboardingDocument::parse("").empty());
    EXPECT_TRUE(OnboardingDocument::parse("# Only a title\n\nand text\n\n### small\n").empty());
}

TEST(OnboardingDocument, LoadedFromTheResource)
{
    const TempDir folder;
    // A missing Onboarding.md and a file holding a byte that cannot begin UTF-8 text both load as
    // nothing.
    EXPECT_EQ(OnboardingDocument::load(ResourceLocator::inFolder(folder.path())), std::nullopt);
    folder.writeFile("Onboarding.md", "## Hello\n\x80\n");
    EXPECT_EQ(OnboardingDocument::load(ResourceLocator::inFolder(folder.path())), std::nullopt);
    const auto shipped = OnboardingDocument::load(ResourceLocator::bundled());
    ASSERT_TRUE(shipped.has_value());
    EXPECT_EQ(shipped->pages.size(), 3u);
}

} // namespace
} // namespace tovalune::test
