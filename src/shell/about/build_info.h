#pragma once

// Which copy of the program runs: version, build number, source revision and the channel it
// came through. Read from the build's settings each time an owner needs it; nothing is cached
// or written. The channel is a label only: it decides texts, the About window's rating row and
// whether a review may be requested, and never unlocks or refuses anything.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune {

enum class DistributionChannel { appStore, testFlight, website, development };

// The display name every text shows: "App Store", "TestFlight", "Website", "Development".
std::string_view displayName(DistributionChannel channel);
// Exactly one of the four display names (case-sensitive); none for any other text.
std::optional<DistributionChannel> distributionChannelNamed(std::string_view displayName);

// Key → optional text: the build's own description of itself. The program reads the values
// compiled in; tests give their own (or leave keys out).
class BuildSettings {
public:
    static constexpr std::string_view kProductName = "ProductName";
    static constexpr std::string_view kVersion = "Version";
    static constexpr std::string_view kBuild = "Build";
    static constexpr std::string_view kSourceRevision = "SourceRevision";
    static constexpr std::string_view kDistribution = "TovaluneDistribution";
    static constexpr std::string_view kCopyright = "Copyright";

    BuildSettings() = default;
    explicit BuildSettings(std::map<std::string, std::string, std::less<>> values) : values_(std::move(values)) {}
    // The values this program was built with; empty settings are left out.
    static BuildSettings compiled();

    std::optional<std::string> value(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// How channel detection sees the program's folder: the names in a folder in the order the
// listing gives them (empty when it cannot be listed), and a file's bytes (none when
// unreadable). The system's files unless a test gives its own.
struct BundleFiles {
    std::function<std::vector<std::string>(const std::filesystem::path&)> list;
    std::function<std::optional<std::string>(const std::filesystem::path&)> read;

    static BundleFiles system();
};

// Where a store would put its receipt, below the program's root folder.
inline constexpr std::string_view kReceiptFolder = "Contents/_MASReceipt";

// The receipt inside `root` decides (a sandbox receipt or sandbox markers: TestFlight; a
// receipt: App Store); without one the declaration of the settings does.
DistributionChannel detectDistributionChannel(const BuildSettings& settings, const std::filesystem::path& root,
                                              const BundleFiles& files);
// Website when the trimmed "TovaluneDistribution" is exactly "direct"; Development otherwise.
DistributionChannel declaredDistributionChannel(const BuildSettings& settings);

struct AppBuildInfo {
    // "Unknown" when missing.
    std::string version;
    std::string build;
    // Trimmed; none when missing or blank.
    std::optional<std::string> sourceRevision;
    DistributionChannel channel = DistributionChannel::development;

    static AppBuildInfo read(const BuildSettings& settings, const std::filesystem::path& root,
                             const BundleFiles& files);
    // This program's: the compiled settings, the folder above the executable's.
    static AppBuildInfo current();

    // "Tovalune 2.1 (57) via App Store", then ", " and the revision's first 10 characters
    // when there is one.
    std::string versionDetails(std::string_view productName) const;

    friend bool operator==(const AppBuildInfo&, const AppBuildInfo&) = default;
};

// The settings' "ProductName" when given, else "Tovalune".
std::string productName(const BuildSettings& settings);

// The first `count` user-perceived characters of UTF-8 `text`, whole when shorter.
std::string leadingCharacters(std::string_view text, std::size_t count);

// How many characters of the revision the version line and the About header show.
inline constexpr std::size_t kShortRevisionLength = 10;

} // namespace tovalune
