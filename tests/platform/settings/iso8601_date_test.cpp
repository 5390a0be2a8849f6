/*
 * Tests formatIso8601 and parseIso8601 on SettingDate values. The output is UTC with nine fraction
 * digits, and each case must read back to the same date. Parsing also accepts no fraction or a
 * shorter one, and it returns nullopt for every other form tried.
 */
#include <gtest/gtest.h>

#include "platform/settings/iso8601_date.h"

namespace tovalune::platform {
namespace {

using std::chrono::nanoseconds;

TEST(Iso8601Date, WritesUtcWithNanosecondsAndReadsItBack) {
    const std::vector<std::pair<SettingDate, std::string>> cases = {
        {SettingDate{}, "1970-01-01T00:00:00.000000000Z"},
        {SettingDate{nanoseconds(1'704'067'200'000'000'001)}, "2024-01-01T00:00:00.000000001Z"},
        {SettingDate{nanoseconds(-1)}, "1969-12-31T23:59:59.999999999Z"},
        {SettingDate{nanoseconds(951'782'400'500'000'000)}, "2000-02-29T00:00:00.500000000Z"},
    };
    for (const auto& [date, text] : cases) {
        EXPECT_EQ(formatIso8601(date), text);
        EXPECT_EQ(parseIso8601(text), date) << text;
    }
}

TEST(Iso8601Date, AcceptsShorterFractionsAndRejectsOtherText) {
    EXPECT_EQ(parseIso8601("2024-01-01T00:00:00Z"), SettingDate{nanoseconds(1'704'067'200'000'000'000)});
    // A short fraction is read as leading digits, so .5 becomes 500,000,000 ns.
    EXPECT_EQ(parseIso8601("2024-01-01T00:00:00.5Z"), SettingDate{nanoseconds(1'704'067'200'500'000'000)});
    for (const char* text : {"", "2024-01-01", "2024-01-01T00:00:00", "2024-01-01T00:00:00.Z",
                             "2024-01-01T00:00:00.1234567890Z", "2023-02-29T00:00:00Z", "2024-01-01T24:00:00Z",
                             "2024-01-01 00:00:00Z", "+024-01-01T00:00:00Z", "9999-01-01T00:00:00Z",
                             "2024-01-01T00:00:00+01:00"}) {
        EXPECT_EQ(parseIso8601(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace tovalune::platform
