#pragma once

// The welcome pages: the Markdown resource "Onboarding.md" split into pages at its level-2
// headings. Blocks before the first such heading are never shown; a heading of any other
// level is body text of its page.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/about/release_notes.h"

namespace tovalune {

class ResourceLocator;

struct OnboardingPage {
    // The position in the document, from 0.
    int id = 0;
    // The heading's plain text.
    std::string title;
    // The blocks up to the next level-2 heading, keeping their ids in the whole document.
    ReleaseNotes body;
    // Drawn when the page has no picture: "dot.radiowaves.left.and.right", "music.note.list",
    // then "heart" for every later page.
    std::string symbolName;

    // The picture's resource name: "Onboarding-" and the position counted from 1.
    std::string pictureName() const;

    friend bool operator==(const OnboardingPage&, const OnboardingPage&) = default;
};

struct OnboardingDocument {
    std::vector<OnboardingPage> pages;

    static std::vector<OnboardingPage> parse(std::string_view markdown);
    // "Onboarding.md"; none when missing or not UTF-8.
    static std::optional<OnboardingDocument> load(const ResourceLocator& resources);

    friend bool operator==(const OnboardingDocument&, const OnboardingDocument&) = default;
};

} // namespace tovalune
