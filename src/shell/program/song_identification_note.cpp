#include "shell/program/song_identification_note.h"

#include <cstdlib>
#include <filesystem>

#include "platform/recognition/audd_configuration.h"
#include "platform/recognition/recognition_session.h"

namespace tovalune {

namespace {

// The token file as people write it: "~/" for the home folder.
std::string tokenFileForDisplay()
{
    const std::filesystem::path file = platform::defaultAudDTokenFile().lexically_normal();
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return file.string();
    std::filesystem::path homeFolder = std::filesystem::path(home).lexically_normal();
    if (!homeFolder.has_filename())
        homeFolder = homeFolder.parent_path();
    if (homeFolder == homeFolder.root_path())
        return file.string();
    const std::filesystem::path inHome = file.lexically_relative(homeFolder);
    if (inHome.empty() || *inHome.begin() == "..")
        return file.string();
    return "~/" + inHome.string();
}

} // namespace

std::optional<std::string> songIdentificationNote(const platform::RecognitionSessionFactory* sessions)
{
    if (sessions != nullptr && sessions->isAvailable())
        return std::nullopt;
    return "Songs are identified only with an AudD token: set it in the " + std::string(platform::kAudDTokenVariable) +
           " environment variable or in " + tokenFileForDisplay() + ", readable only by you.";
}

} // namespace tovalune
