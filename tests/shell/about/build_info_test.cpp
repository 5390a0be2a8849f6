// Build information: fallbacks and trimming of the settings, the version line, and the
// distribution channel from a receipt folder listed in a controlled order.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shell/about/build_info.h"
#include "support/temp_dir.h"

namespace tovalune::test {
namespace {

// Wraps a name-to-value map such as {"Version", " 2.1 "} in BuildSettings.
BuildSettings settings(std::map<std::string, std::string, std::less<>> values)
{
    return BuildSettings(std::move(values));
}

// A receipt folder whose listing order and file contents the test decides; a file missing
// from `contents` cannot be read.
BundleFiles receiptFolder(std::vector<std::string> names, std::map<std::string, std::string> contents = {})
{
    // The listing also checks that detection looks in Contents/_MASReceipt under the program root
    // "/opt/tovalune" that channelOf passes. Reads are matched by file name only.
    return BundleFiles{
        .list = [names](const std::filesystem::path& folder) {
            EXPECT_EQ(folder, std::filesystem::path("/opt/tovalune") / "Contents/_MASReceipt");
            return names;
        },
        .read = [contents](const std::filesystem::path& file) -> std::optional<std::string> {
            const auto found = contents.find(file.filename().string());
            if (found == contents.end())
                return std::nullopt;
            return found->second;
        },
    };
}

DistributionChannel channelOf(const BundleFiles& files, const BuildSettings& declared = {})
{
    return detectDistributionChannel(declared, "/opt/tovalune", files);
}

TEST(BuildInfo, MissingValuesFallBack)
{
    // With empty settings and an empty receipt folder, every text value becomes "Unknown" and the
    // channel falls back to development.
    const AppBuildInfo info = AppBuildInfo::read(BuildSettings{}, "/opt/tovalune", receiptFolder({}));
    EXPECT_EQ(info.version, "Unknown");
    EXPECT_EQ(info.build, "Unknown");
    EXPECT_EQ(info.sourceRevision, std::nullopt);
    EXPECT_EQ(info.channel, DistributionChannel::development);
    EXPECT_EQ(info.versionDetails("Tovalune"), "Tovalune Unknown (Unknown) via Development");
    EXPECT_EQ(productName(BuildSettings{}), "Tovalune");
}

TEST(BuildInfo, VersionLineShortensTheRevisionByCharacters)
{
    struct Case {
        std::string revision;
        std::optional<std::string> stored;
        std::string lineEnd;
    };
    // For the forty-character case, the newline and spaces around it are trimmed before storing,
    // and the version line keeps only the first ten characters. A whitespace-only revision is
    // stored as none and drops the ", revision" suffix.
    const std::string forty = "0123456789abcdef0123456789abcdef01234567";
    const std::vector<Case> cases{
        {" \n\t ", std::nullopt, "via Website"},
        {"abc1234", "abc1234", "via Website, abc1234"},
        {"\n" + forty + "  \n", forty, "via Website, 0123456789"},
        // Ten characters, not ten bytes: "é" is two bytes, the flag eight.
        {"éééééééééééé", "éééééééééééé", "via Website, éééééééééé"},
        {"ab🇩🇪cdefghijklm", "ab🇩🇪cdefghijklm", "via Website, ab🇩🇪cdefghi"},
    };
    // The flag counts as one character: "a", "b", the flag and "cdefghi" make ten.
    for (const Case& test : cases) {
        const AppBuildInfo info = AppBuildInfo::read(
            settings({{"Version", " 2.1 "}, {"Build", "57"}, {"SourceRevision", test.revision},
                      {"TovaluneDistribution", "direct"}}),
            "/opt/tovalune", receiptFolder({}));
        EXPECT_EQ(info.sourceRevision, test.stored) << test.revision;
        // The version " 2.1 " is not trimmed, which gives two spaces on each side in "Tovalune
        // 2.1  (57)".
        EXPECT_EQ(info.versionDetails("Tovalune"), "Tovalune  2.1  (57) " + test.lineEnd) << test.revision;
    }
}

TEST(BuildInfo, DeclaredChannelNeedsExactlyDirect)
{
    // Surrounding whitespace is trimmed, but the rest must be exactly "direct". Another case, a
    // longer word or an empty value all mean development.
    const std::vector<std::pair<std::string, DistributionChannel>> cases{
        {" direct\n", DistributionChannel::website},
        {"direct", DistributionChannel::website},
        {"Direct", DistributionChannel::development},
        {"direct-download", DistributionChannel::development},
        {"", DistributionChannel::development},
    };
    for (const auto& [declared, expected] : cases)
        EXPECT_EQ(channelOf(receiptFolder({}), settings({{"TovaluneDistribution", declared}})), expected) << declared;
}

TEST(BuildInfo, ReceiptsDecideTheChannelInListingOrder)
{
    const BuildSettings website = settings({{"TovaluneDistribution", "direct"}});
    // A sandbox receipt is TestFlight even when it cannot be read.
    EXPECT_EQ(channelOf(receiptFolder({"sandboxReceipt"}), website), DistributionChannel::testFlight);
    EXPECT_EQ(channelOf(receiptFolder({"sandboxReceipt"}, {{"sandboxReceipt", ""}})), DistributionChannel::testFlight);
    // The length 22 keeps the null byte inside the content, so the search reads past it. The
    // sandbox marker after the null still gives TestFlight.
    EXPECT_EQ(channelOf(receiptFolder({"receipt"}, {{"receipt", std::string("x\0ProductionVPPSandbox", 22)}})),
              DistributionChannel::testFlight);
    EXPECT_EQ(channelOf(receiptFolder({"receipt"}, {{"receipt", "..ProductionSandbox.."}})),
              DistributionChannel::testFlight);
    // Content with no sandbox marker, or a receipt that cannot be read, means the App Store.
    EXPECT_EQ(channelOf(receiptFolder({"receipt"}, {{"receipt", "Production"}})), DistributionChannel::appStore);
    EXPECT_EQ(channelOf(receiptFolder({"receipt"})), DistributionChannel::appStore);
    // Neither name: the declaration decides.
    EXPECT_EQ(channelOf(receiptFolder({"Receipt", "other"}), website), DistributionChannel::website);
    // Both: the first listed wins.
    EXPECT_EQ(channelOf(receiptFolder({"other", "receipt", "sandboxReceipt"})), DistributionChannel::appStore);
    // Listed first, the sandbox name wins even though a readable plain receipt follows. The
    // earlier "Receipt" case shows that names match case-sensitively.
    EXPECT_EQ(channelOf(receiptFolder({"sandboxReceipt", "receipt"}, {{"receipt", "plain"}})),
              DistributionChannel::testFlight);
}

TEST(BuildInfo, ReceiptsAreReadFromTheProgramFolder)
{
    // Uses real files under a temporary root. With no receipt folder and no declaration, the
    // channel is development.
    const TempDir root;
    const BuildSettings none;
    EXPECT_EQ(detectDistributionChannel(none, root.path(), BundleFiles::system()), DistributionChannel::development);
    root.writeFile("Contents/_MASReceipt/receipt", "signed ProductionSandbox data");
    EXPECT_EQ(detectDistributionChannel(none, root.path(), BundleFiles::system()), DistributionChannel::testFlight);
    // Overwrites the receipt in place. Lowercase "production" data with no sandbox marker gives
    // the App Store.
    root.writeFile("Contents/_MASReceipt/receipt", "signed production data");
    EXPECT_EQ(detectDistributionChannel(none, root.path(), BundleFiles::system()), DistributionChannel::appStore);
}

TEST(BuildInfo, ChannelsByDisplayName)
{
    // Each channel's display name maps back to itself. Lookup is exact, so another case or a
    // trailing space finds nothing.
    for (const auto channel : {DistributionChannel::appStore, DistributionChannel::testFlight,
                               DistributionChannel::website, DistributionChannel::development})
        EXPECT_EQ(distributionChannelNamed(displayName(channel)), channel);
    EXPECT_EQ(displayName(DistributionChannel::appStore), "App Store");
    EXPECT_EQ(distributionChannelNamed("app store"), std::nullopt);
    EXPECT_EQ(distributionChannelNamed("Website "), std::nullopt);
}

TEST(BuildInfo, ThisBuildKnowsItsVersionAndRevision)
{
    // Uses the test binary's own compiled settings. Its version must not be the "Unknown"
    // fallback.
    const AppBuildInfo info = AppBuildInfo::current();
    EXPECT_NE(info.version, "Unknown");
    EXPECT_EQ(info.channel, DistributionChannel::development);
}

// Built from a git checkout without a build number of its own: the commit count stands in.
TEST(BuildInfo, ACheckoutBuildHasABuildNumber)
{
    // Skipped when the compiled settings carry no source revision.
    if (!BuildSettings::compiled().value(BuildSettings::kSourceRevision))
        GTEST_SKIP() << "not built from a git checkout";
    EXPECT_NE(AppBuildInfo::current().build, "Unknown");
}

// Runs a shell command and returns what it printed, read with fgets into a 256-byte buffer.
// Returns an empty string if the pipe cannot be opened, and ignores the exit status.
std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
            output += buffer.data();
        ::pclose(pipe);
    }
    return output;
}

std::string commitCount(const std::filesystem::path& folder)
{
    // The two macros are string literals joined at compile time. cmake runs the script with
    // SOURCE_DIR set, and stderr is merged so any error text would show up in the compared output.
    return run("'" TOVALUNE_CMAKE_COMMAND "' -DSOURCE_DIR='" + folder.string() +
               "' -P '" TOVALUNE_COMMIT_COUNT_SCRIPT "' 2>&1");
}

TEST(BuildInfo, TheCommitCountComesOnlyFromTheCheckoutsTopFolder)
{
    if (std::system("git --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "git is not installed";
    const TempDir root;
    // The -c options give the commits an author without depending on the machine's git
    // configuration.
    const std::string git = "git -C '" + root.path().string() + "/checkout' -c user.name=Test -c user.email=test@example.org";
    std::filesystem::create_directories(root.file("checkout/unpacked"));
    std::filesystem::create_directories(root.file("plain"));
    ASSERT_EQ(std::system((git + " init -q").c_str()), 0);
    // A fresh repository with no commit prints only a newline.
    EXPECT_EQ(commitCount(root.file("checkout")), "\n") << "no commit yet";
    for (int commit = 0; commit < 3; ++commit)
        ASSERT_EQ(std::system((git + " commit -q --allow-empty -m change").c_str()), 0);

    EXPECT_EQ(commitCount(root.file("checkout")), "3\n");
    // The unpacked folder lies inside the checkout but is not its top folder, so it gets no count.
    EXPECT_EQ(commitCount(root.file("checkout/unpacked")), "\n") << "sources unpacked inside another checkout";
    EXPECT_EQ(commitCount(root.file("plain")), "\n") << "a tarball";
}

} // namespace
} // namespace tovalune::test
