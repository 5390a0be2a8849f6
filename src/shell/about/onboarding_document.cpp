/*
 * Turns the Markdown's parsed blocks into welcome pages: parse walks the blocks once, opening a
 * page at each level-2 heading and collecting the blocks after it into its body, and load reads
 * the resource and rejects text that is not valid UTF-8.
 */
#include "shell/about/onboarding_document.h"

#include <algorithm>
#include <array>
#include <utility>

#include "library/resource_locator.h"
#include "text/code_points.h"

namespace tovalune {

namespace {

constexpr int kPageHeadingLevel = 2;
// Indexed by page id clamped to 2, so pages 0 and 1 get their own symbols and every later page the
// last one.
constexpr std::array<std::string_view, 3> kPageSymbols{"dot.radiowaves.left.and.right", "music.note.list", "heart"};

bool isPageHeading(const ReleaseNotes::Block& block)
{
    const auto* heading = std::get_if<ReleaseNotes::Heading>(&block.kind);
    return heading != nullptr && heading->level == kPageHeadingLevel;
}

} // namespace

std::string OnboardingPage::pictureName() const
{
    // Example: id 0 gives Onboarding-1.
    return "Onboarding-" + std::to_string(id + 1);
}

std::vector<OnboardingPage> OnboardingDocument::parse(std::string_view markdown)
{
    std::vector<OnboardingPage> pages;
    std::optional<std::string> title;
    std::vector<ReleaseNotes::Block> body;
    // Takes the pending title and body; std::exchange leaves body empty for the next page.
    const auto finishPage = [&] {
        const int id = static_cast<int>(pages.size());
        pages.push_back(OnboardingPage{
            .id = id,
            .title = std::move(*title),
            .body = ReleaseNotes{std::exchange(body, {})},
            .symbolName = std::string(kPageSymbols[static_cast<std::size_t>(std::min(id, 2))]),
        });
    };
    // Example: intro, ## A, text, ### B, ## C gives page 0 "A" with text and B, and page 1 "C"
    // with an empty body; intro is dropped.
    for (ReleaseNotes::Block& block : ReleaseNotes::parse(markdown).blocks) {
        if (isPageHeading(block)) {
            if (title)
                finishPage();
            title = block.text.plainText();
        } else if (title) {
            body.push_back(std::move(block));
        }
    }
    if (title)
        finishPage();
    return pages;
}

std::optional<OnboardingDocument> OnboardingDocument::load(const ResourceLocator& resources)
{
    const std::optional<std::string> markdown = resources.contents("Onboarding", "md");
    if (!markdown || !text::isValidUtf8(*markdown))
        return std::nullopt;
    // Text without a level-2 heading still loads, as a document with zero pages.
    return OnboardingDocument{parse(*markdown)};
}

} // namespace tovalune
