#include "shell/about/about_content.h"

#include "build_settings.h"
#include "directory/directory_identity.h"
#include "net/url.h"
#include "platform/desktop/updater.h"
#include "text/trim.h"

namespace tovalune {

namespace {

bool isHttps(const std::string& address)
{
    const auto url = net::Url::parse(address);
    return url && url->schemeLowercased() == "https" && !url->host().empty();
}

} // namespace

std::vector<Acknowledgement> aboutAcknowledgements(bool recognitionAvailable, const platform::Updater* updater)
{
    std::vector<Acknowledgement> rows;
    // The directory row is always first; its link comes from the directory identity rather than
    // from build settings.
    rows.push_back({"Radio Browser",
                    "Community-run station directory used, when enabled, to find stations and refresh their details "
                    "and logos.",
                    directoryWebsiteURL().toString()});
    // The recognition row is added only when recognition is available in this run.
    if (recognitionAvailable) {
        rows.push_back({"AudD",
                        "Identifies songs with the AudD token you gave Tovalune: it confirms the titles a station "
                        "publishes and adds their links, and names the songs on stations that publish no titles.",
                        build_settings::kRecognitionServiceURL});
    }
    rows.push_back({"Apple Music",
                    "Playback history can open a track in Apple Music. Tovalune is not affiliated with Apple Music.",
                    build_settings::kAppleMusicURL});
    rows.push_back({"Spotify",
                    "Playback history can search for a track on Spotify. Tovalune is not affiliated with Spotify.",
                    build_settings::kSpotifyURL});
    // The row's name and link both come from the updater object itself.
    if (updater != nullptr) {
        rows.push_back({updater->name(),
                        "Open-source updater that keeps this copy, downloaded from the Tovalune website, up to date.",
                        updater->projectURL()});
    }
    // A row is a link: only to a web page.
    std::erase_if(rows, [](const Acknowledgement& row) { return !isHttps(row.url); });
    // Rows whose address does not parse as an https URL with a host have already been dropped, so
    // a row never opens a non-web link.
    return rows;
}

AboutContent AboutContent::read(const BuildSettings& settings, AppBuildInfo buildInfo,
                                const ResourceLocator& resources)
{
    AboutContent content{
        .productName = tovalune::productName(settings),
        .buildInfo = std::move(buildInfo),
        .copyright = std::nullopt,
        .releaseNotes = ReleaseNotes::fromResources(resources),
    };
    if (const auto copyright = settings.value(BuildSettings::kCopyright)) {
        std::string trimmed = text::trimWhitespaceAndNewlines(*copyright);
        if (!trimmed.empty())
            content.copyright = std::move(trimmed);
    }
    return content;
}

std::string AboutContent::versionLine() const
{
    // For example, version "2.1", build "57" and the store channel give "Version 2.1 (57) · App
    // Store".
    return "Version " + buildInfo.version + " (" + buildInfo.build + ") · " +
           std::string(displayName(buildInfo.channel));
}

std::optional<std::string> AboutContent::commitLine() const
{
    if (!buildInfo.sourceRevision)
        return std::nullopt;
    // The revision is shortened to kShortRevisionLength leading characters.
    return "Commit " + leadingCharacters(*buildInfo.sourceRevision, kShortRevisionLength);
}

} // namespace tovalune
