/*
 * Tests that SharedStatusItem forwards clicks to the handler set by setClickHandler. Its own
 * clickPrimary and the wrapped item's left clicks arrive as primary, and right clicks arrive as
 * secondary. A click before any handler is set is dropped, and tool tips pass through to the
 * wrapped item.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shell/tray/shared_status_item.h"
#include "support/fake_status_item.h"

namespace tovalune {
namespace {

TEST(SharedStatusItem, ClicksOfTheProgramReachTheOwnerLikeLeftClicks)
{
    auto fake = std::make_unique<test::FakeStatusItem>();
    // The reference is taken before the move so the wrapped fake can still be driven and
    // inspected.
    test::FakeStatusItem& tray = *fake;
    SharedStatusItem item(std::move(fake));
    item.clickPrimary();  // no owner yet: nothing happens

    std::vector<platform::StatusItemClick> clicks;
    item.setClickHandler([&](platform::StatusItemClick click) { clicks.push_back(click); });
    item.clickPrimary();
    tray.rightClick();
    tray.leftClick();
    EXPECT_EQ(clicks, (std::vector{platform::StatusItemClick::primary, platform::StatusItemClick::secondary,
                                   platform::StatusItemClick::primary}));

    item.setToolTip("Tovalune");
    EXPECT_EQ(tray.toolTip(), "Tovalune");
}

} // namespace
} // namespace tovalune
