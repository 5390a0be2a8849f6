/*
 * Works out which build is running from key-value settings and an optional receipt file.
 * BuildSettings::compiled gathers the non-empty compiled-in values. AppBuildInfo::read turns them
 * into version, build and trimmed revision, and takes the channel from detectDistributionChannel,
 * which lists the receipt folder through BundleFiles and falls back to the declared distribution
 * when no receipt is named. AppBuildInfo::current supplies the executable's folder and real file
 * access, and versionDetails renders the one-line summary.
 */
#include "shell/about/build_info.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "build_settings.h"
#include "source_revision.h"
#include "text/segments.h"
#include "text/trim.h"

namespace tovalune {

namespace {

constexpr std::string_view kUnknown = "Unknown";
constexpr std::string_view kDefaultProductName = "Tovalune";
constexpr std::string_view kDirectDistribution = "direct";
constexpr std::string_view kReceiptName = "receipt";
constexpr std::string_view kSandboxReceiptName = "sandboxReceipt";
// Texts whose presence anywhere in a plain receipt's bytes makes it testFlight rather than
// appStore.
constexpr std::array<std::string_view, 2> kSandboxMarkers{"ProductionSandbox", "ProductionVPPSandbox"};

struct ChannelName {
    DistributionChannel channel;
    std::string_view name;
};

// One table serves both directions of the name lookup; its last entry is also displayName's
// fallback.
constexpr std::array<ChannelName, 4> kChannelNames{{
    {DistributionChannel::appStore, "App Store"},
    {DistributionChannel::testFlight, "TestFlight"},
    {DistributionChannel::website, "Website"},
    {DistributionChannel::development, "Development"},
}};

std::vector<std::string> listFolder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // Any error, even after some names were read, discards the partial list, so callers see an
    // empty listing, the same as for a missing folder.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        names.push_back(entry->path().filename().string());
    return error ? std::vector<std::string>{} : names;
}

std::optional<std::string> readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::ostringstream contents;
    contents << stream.rdbuf();
    // Only a hard read error gives none; an empty file yields an empty string.
    if (stream.bad())
        return std::nullopt;
    return std::move(contents).str();
}

void addUnlessEmpty(std::map<std::string, std::string, std::less<>>& values, std::string_view key,
                    std::string_view value)
{
    // Dropping empty values makes value() report them as missing, so callers apply their own
    // defaults such as "Unknown".
    if (!value.empty())
        values.emplace(key, value);
}

} // namespace

std::string_view displayName(DistributionChannel channel)
{
    for (const ChannelName& entry : kChannelNames) {
        if (entry.channel == channel)
            return entry.name;
    }
    // Reached only for a value outside the four listed, which then reads as the development name.
    return kChannelNames.back().name;
}

std::optional<DistributionChannel> distributionChannelNamed(std::string_view displayName)
{
    for (const ChannelName& entry : kChannelNames) {
        if (entry.name == displayName)
            return entry.channel;
    }
    return std::nullopt;
}

BuildSettings BuildSettings::compiled()
{
    std::map<std::string, std::string, std::less<>> values;
    // kProductName is never added here, so productName() on compiled settings gives the default
    // name.
    addUnlessEmpty(values, kVersion, build_settings::kVersion);
    addUnlessEmpty(values, kBuild, build_settings::kBuildNumber);
    addUnlessEmpty(values, kSourceRevision, build_settings::kSourceRevision);
    addUnlessEmpty(values, kDistribution, build_settings::kDistribution);
    addUnlessEmpty(values, kCopyright, build_settings::kCopyright);
    return BuildSettings(std::move(values));
}

std::optional<std::string> BuildSettings::value(std::string_view key) const
{
    const auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

BundleFiles BundleFiles::system()
{
    return BundleFiles{.list = listFolder, .read = readFile};
}

DistributionChannel declaredDistributionChannel(const BuildSettings& settings)
{
    const std::optional<std::string> declared = settings.value(BuildSettings::kDistribution);
    // Example: direct surrounded by spaces or newlines gives website; Direct with a capital, or a
    // missing key, gives development.
    if (declared && text::trimWhitespaceAndNewlines(*declared) == kDirectDistribution)
        return DistributionChannel::website;
    return DistributionChannel::development;
}

DistributionChannel detectDistributionChannel(const BuildSettings& settings, const std::filesystem::path& root,
                                              const BundleFiles& files)
{
    const std::filesystem::path folder = root / kReceiptFolder;
    // An empty list function counts as an empty listing, so the declaration decides.
    const std::vector<std::string> names = files.list ? files.list(folder) : std::vector<std::string>{};
    // The first receipt the listing names decides.
    const auto receipt = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return name == kReceiptName || name == kSandboxReceiptName;
    });
    if (receipt == names.end())
        return declaredDistributionChannel(settings);
    const std::optional<std::string> bytes = files.read ? files.read(folder / *receipt) : std::nullopt;
    // A sandbox receipt gives testFlight whatever its bytes, even unreadable ones; an unreadable
    // plain receipt counts as appStore.
    if (*receipt == kSandboxReceiptName)
        return DistributionChannel::testFlight;
    if (!bytes)
        return DistributionChannel::appStore;
    // Example: a receipt whose bytes contain ProductionSandbox anywhere gives testFlight; one with
    // neither marker gives appStore.
    for (const std::string_view marker : kSandboxMarkers) {
        if (bytes->find(marker) != std::string::npos)
            return DistributionChannel::testFlight;
    }
    return DistributionChannel::appStore;
}

AppBuildInfo AppBuildInfo::read(const BuildSettings& settings, const std::filesystem::path& root,
                                const BundleFiles& files)
{
    AppBuildInfo info{
        .version = settings.value(BuildSettings::kVersion).value_or(std::string(kUnknown)),
        .build = settings.value(BuildSettings::kBuild).value_or(std::string(kUnknown)),
        .sourceRevision = std::nullopt,
        .channel = detectDistributionChannel(settings, root, files),
    };
    if (const auto revision = settings.value(BuildSettings::kSourceRevision)) {
        std::string trimmed = text::trimWhitespaceAndNewlines(*revision);
        // A revision of only whitespace stays none, so versionDetails adds no revision suffix.
        if (!trimmed.empty())
            info.sourceRevision = std::move(trimmed);
    }
    return info;
}

AppBuildInfo AppBuildInfo::current()
{
    // The folder above the program's own ("bin") stands in for an application bundle.
    std::error_code error;
    // Example: an executable at /opt/app/bin/tovalune gives the root /opt/app, so receipts are
    // looked for in /opt/app/Contents/_MASReceipt.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Empty file functions mean no receipt is seen, and the declared distribution alone decides
    // the channel.
    if (error)
        return read(BuildSettings::compiled(), {}, BundleFiles{});
    return read(BuildSettings::compiled(), program.parent_path().parent_path(), BundleFiles::system());
}

std::string AppBuildInfo::versionDetails(std::string_view productName) const
{
    // Example: product X, version 2.1, build 57, website and revision abcdef0123456789 give "X 2.1
    // (57) via Website, abcdef0123".
    std::string line = std::string(productName) + " " + version + " (" + build + ") via " +
                       std::string(displayName(channel));
    if (sourceRevision)
        line += ", " + leadingCharacters(*sourceRevision, kShortRevisionLength);
    return line;
}

std::string productName(const BuildSettings& settings)
{
    return settings.value(BuildSettings::kProductName).value_or(std::string(kDefaultProductName));
}

std::string leadingCharacters(std::string_view text, std::size_t count)
{
    // Splitting into grapheme clusters means a multi-byte or combined character is never cut; a
    // count of zero gives an empty string.
    const std::vector<std::string> characters = text::graphemes(text);
    std::string prefix;
    for (std::size_t index = 0; index < characters.size() && index < count; ++index)
        prefix += characters[index];
    return prefix;
}

} // namespace tovalune
