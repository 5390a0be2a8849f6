#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/network/network_path.h"

namespace tovalune::platform {
namespace {

TEST(NetworkPath, SiteOnlineAndUnknownAreSatisfied)
{
    EXPECT_TRUE(isSatisfied(NetworkReachability::unknown));
    EXPECT_TRUE(isSatisfied(NetworkReachability::site));
    EXPECT_TRUE(isSatisfied(NetworkReachability::online));
    EXPECT_FALSE(isSatisfied(NetworkReachability::local));
    EXPECT_FALSE(isSatisfied(NetworkReachability::disconnected));
}

struct ReportStep {
    std::string what;
    NetworkPath path;
    std::optional<bool> report;
};

TEST(NetworkPath, ReportsTheFirstPathThenOnlyChangesOfSatisfactionOrMedium)
{
    using R = NetworkReachability;
    using T = NetworkTransport;
    const std::vector<ReportStep> steps{
        {"the first path", {R::online, T::wifi}, true},
        {"a repeat (address or route noise)", {R::online, T::wifi}, std::nullopt},
        {"online to site, still satisfied", {R::site, T::wifi}, std::nullopt},
        {"the medium changes", {R::online, T::ethernet}, true},
        {"the link drops", {R::disconnected, T::ethernet}, false},
        {"still down, another state", {R::local, T::ethernet}, std::nullopt},
        {"back", {R::online, T::ethernet}, true},
        {"unknown is satisfied", {R::unknown, T::ethernet}, std::nullopt},
    };
    NetworkPathReports reports;
    for (const auto& step : steps)
        EXPECT_EQ(reports.report(step.path), step.report) << step.what;
}

} // namespace
} // namespace tovalune::platform
