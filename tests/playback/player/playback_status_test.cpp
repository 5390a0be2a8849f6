/*
 * Checks the tool-tip text of each PlaybackStatus case and that two statuses are equal only when
 * the case and its texts match.
 */
#include <gtest/gtest.h>

#include "playback/player/playback_status.h"

namespace tovalune {
namespace {

TEST(PlaybackStatus, ToolTipsUseTheEmDash)
{
    const struct {
        PlaybackStatus status;
        std::string toolTip;
    } cases[] = {
        {PlaybackStatus::connecting("Jazz"), "Tovalune \u2014 connecting to Jazz"},
        {PlaybackStatus::playing("Jazz"), "Tovalune \u2014 right-click to stop Jazz"},
        {PlaybackStatus::waiting("Jazz"), "Tovalune \u2014 buffering Jazz"},
        {PlaybackStatus::failed("Jazz", "Invalid stream URL"), "Tovalune \u2014 Jazz failed: Invalid stream URL"},
        {PlaybackStatus::stopped(), "Tovalune \u2014 right-click to play"},
    };
    // caseName labels a failing row by its case.
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.status.statusItemToolTip(), testCase.toolTip) << caseName(testCase.status.statusCase());
}

TEST(PlaybackStatus, EqualOnlyForTheSameCaseAndTexts)
{
    EXPECT_EQ(PlaybackStatus(), PlaybackStatus::stopped());
    EXPECT_EQ(PlaybackStatus::playing("A"), PlaybackStatus::playing("A"));
    EXPECT_NE(PlaybackStatus::playing("A"), PlaybackStatus::waiting("A"));
    EXPECT_NE(PlaybackStatus::playing("A"), PlaybackStatus::playing("B"));
    EXPECT_NE(PlaybackStatus::failed("A", "x"), PlaybackStatus::failed("A", "y"));
    // An empty station name does not make connecting equal to stopped, because the case alone
    // already differs.
    EXPECT_NE(PlaybackStatus::connecting(""), PlaybackStatus::stopped());
}

}  // namespace
}  // namespace tovalune
