#pragma once

// What the About window shows: which copy runs, its copyright and release notes, and the
// outside services and components it relies on. Only what this build uses is acknowledged.

#include <optional>
#include <string>
#include <vector>

#include "shell/about/build_info.h"
#include "shell/about/release_notes.h"

namespace tovalune {

class ResourceLocator;

namespace platform {
class Updater;
} // namespace platform

struct Acknowledgement {
    std::string name;
    std::string role;
    // https.
    std::string url;

    friend bool operator==(const Acknowledgement&, const Acknowledgement&) = default;
};

// In order: the station directory, the song recognition service when it is available, Apple
// Music, Spotify, and the updater when there is one.
std::vector<Acknowledgement> aboutAcknowledgements(bool recognitionAvailable, const platform::Updater* updater);

struct AboutContent {
    std::string productName;
    AppBuildInfo buildInfo;
    // Trimmed; none when blank.
    std::optional<std::string> copyright;
    // None when the resource is missing or unreadable.
    std::optional<ReleaseNotes> releaseNotes;

    static AboutContent read(const BuildSettings& settings, AppBuildInfo buildInfo, const ResourceLocator& resources);

    // "Version 2.1 (57) · App Store".
    std::string versionLine() const;
    // "Commit " and the revision's first 10 characters; none without a revision.
    std::optional<std::string> commitLine() const;
    bool hasReleaseNotes() const { return releaseNotes && !releaseNotes->blocks.empty(); }
    // Only copies from the store may be rated there.
    bool showsRating() const { return buildInfo.channel == DistributionChannel::appStore; }
};

} // namespace tovalune
