/*
 * Composes the note that explains why songs are not being identified, or gives no note when
 * identification works. A token refused by the service comes first and names where that token came
 * from. Otherwise the state of the default token file decides between a permissions note, an
 * unusable-file note and general setup advice. Helpers shorten paths under the home folder to "~/"
 * and quote them for a shell command.
 */
#include "shell/program/song_identification_note.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/recognition/audd_configuration.h"
#include "platform/recognition/recognition_session.h"

namespace tovalune {

namespace {

// A file as people write it: "~/" for the home folder.
std::string fileForDisplay(const std::filesystem::path& path)
{
    // The path is normalised first so that "a/./b" and "a/b" compare alike.
    const std::filesystem::path file = path.lexically_normal();
    const char* home = std::getenv("HOME");
    // When HOME is unset or empty, the full path is shown.
    if (home == nullptr || *home == '\0')
        return file.string();
    std::filesystem::path homeFolder = std::filesystem::path(home).lexically_normal();
    // A HOME of "/home/u/" has an empty filename, so its parent "/home/u" is used.
    if (!homeFolder.has_filename())
        homeFolder = homeFolder.parent_path();
    // A home at the root would make every absolute path look as if it were inside home.
    if (homeFolder == homeFolder.root_path())
        return file.string();
    const std::filesystem::path inHome = file.lexically_relative(homeFolder);
    // "/home/u/.config/t" relative to "/home/u" gives ".config/t", shown as "~/.config/t".
    // "/home/x" gives "../x", so the full path is kept instead.
    if (inHome.empty() || *inHome.begin() == "..")
        return file.string();
    return "~/" + inHome.string();
}

// The path as a shell argument: "~/" stays outside the quotes, so that the shell expands it.
std::string shellArgument(const std::string& path)
{
    const bool inHome = path.starts_with("~/");
    const std::string rest = inHome ? path.substr(2) : path;
    constexpr std::string_view kPlainPunctuation = "/._-+,:@%=";
    // Only letters, digits and the listed punctuation leave a path unquoted.
    const bool isPlain = std::all_of(rest.begin(), rest.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kPlainPunctuation.find(c) != std::string_view::npos;
    });
    if (isPlain)
        return path;
    std::string quoted = "'";
    for (const char c : rest)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // For example, "~/My Files/t" becomes ~/'My Files/t'.
    return (inHome ? "~/" : "") + quoted + "'";
}

// Recognition stays off until the restart, whatever the token place holds by now.
std::string refusedTokenNote(const platform::CredentialsPlace& place)
{
    const std::string where = std::visit(
        [](const auto& source) -> std::string {
            // The credentials place is either an environment variable, named as such, or a file,
            // shown shortened.
            if constexpr (std::is_same_v<std::decay_t<decltype(source)>, platform::EnvironmentVariable>)
                return "the " + source.name + " environment variable";
            else
                return fileForDisplay(source);
        },
        place);
    return "Songs are not identified because AudD refused the API token in " + where +
           ": check the token there and restart Tovalune.";
}

} // namespace

std::optional<std::string> songIdentificationNote(const platform::RecognitionSessionFactory* sessions)
{
    if (sessions != nullptr) {
        // A refused token takes precedence over every file state.
        if (const std::optional<platform::CredentialsPlace> refused = sessions->refusedCredentialsPlace())
            return refusedTokenNote(*refused);
        // Working identification gives no note. A null factory always falls through to the file
        // checks.
        if (sessions->isAvailable())
            return std::nullopt;
    }
    const std::string file = fileForDisplay(platform::defaultAudDTokenFile());
    // The token is read at start: after mending the file, the next start uses it.
    switch (platform::currentAudDTokenFileState().value_or(platform::AudDTokenFileState::missing)) {
    case platform::AudDTokenFileState::readableByOthers:
        return "Songs are not identified because others can read " + file + ": run chmod 600 " +
               shellArgument(file) + " and restart Tovalune.";
    case platform::AudDTokenFileState::unusable:
        return "Songs are not identified because Tovalune cannot use " + file +
               ": make it a file of yours with mode 600 that holds only the AudD token, and restart Tovalune.";
    case platform::AudDTokenFileState::missing:
    // A missing or usable file falls through to the general advice on where to set the token.
    case platform::AudDTokenFileState::usable:
        break;
    }
    return "Songs are identified only with an AudD token: set it in the " + std::string(platform::kAudDTokenVariable) +
           " environment variable or in " + file + ", readable only by you.";
}

} // namespace tovalune
