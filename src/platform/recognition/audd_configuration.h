#pragma once

// Where AudD recognition requests go and with which token, as the user set it up: the token
// from AUDD_API_TOKEN, else from a private file in the configuration folder; the address from
// TOVALUNE_AUDD_ENDPOINT, else the public service. Nothing here logs or shows the token.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/recognition/credentials_place.h"

namespace tovalune::platform {

inline constexpr std::string_view kAudDTokenVariable = "AUDD_API_TOKEN";
inline constexpr std::string_view kAudDEndpointVariable = "TOVALUNE_AUDD_ENDPOINT";
inline constexpr std::string_view kAudDDefaultEndpoint = "https://api.audd.io/";
inline constexpr std::string_view kAudDTokenFileName = "audd-token";

// A secret: it goes into the request form and nowhere else (no log, no message, no URL).
class AudDToken {
public:
    explicit AudDToken(std::string value) : value_(std::move(value)) {}
    const std::string& reveal() const { return value_; }

private:
    std::string value_;
};

struct AudDConfiguration {
    std::string endpoint;
    AudDToken token;
    // Where the token was read: the windows name it when the service refuses the token.
    CredentialsPlace tokenPlace = EnvironmentVariable{std::string(kAudDTokenVariable)};
};

// Why a token source was refused; each names the place, never the token.
struct AudDSetupProblem {
    std::string description;
};

// The token with surrounding white space removed; none when that leaves nothing, or when it
// holds anything but printable ASCII (no token of the service does, and it goes into a form).
std::optional<std::string> normalizedAudDToken(std::string_view text);

// $XDG_CONFIG_HOME/Tovalune/audd-token (~/.config when XDG_CONFIG_HOME is unset).
std::filesystem::path defaultAudDTokenFile();

// What the token file gives. The windows tell the user from this what to do about the file,
// so it tells apart the refusal people run into most: a file saved with the usual mode 0644.
enum class AudDTokenFileState {
    missing,
    usable,
    // A file of this user that the group or others may read.
    readableByOthers,
    // Any other refusal: a link, no regular file, another owner, another mode, unreadable, no token.
    unusable,
};

// Reads a token file that only its owner can read: a regular file (not a link) owned by this
// user with mode 0600. The token only when usable; the problem only when refused.
struct AudDTokenFileRead {
    AudDTokenFileState state = AudDTokenFileState::missing;
    std::optional<std::string> token;
    std::optional<AudDSetupProblem> problem;
};
AudDTokenFileRead readAudDTokenFile(const std::filesystem::path& file);

// The state of defaultAudDTokenFile() as loadAudDConfiguration finds it now; none when the
// token comes from the environment, so that the file is not read at all.
std::optional<AudDTokenFileState> currentAudDTokenFileState();

// https with a host, or plain http to a loopback address (a local relay or a test): anything
// else would send the token and the audio unprotected.
std::optional<std::string> validatedAudDEndpoint(std::string_view text);

// Moves AUDD_API_TOKEN out of the environment into the program, so that no child process
// (xdg-open, and the browser or file manager it starts) inherits the secret. main calls it
// first, before any thread starts: changing the environment is unsafe once threads run.
// Each call replaces what an earlier one kept, with nothing when the variable is unset.
void takeAudDTokenFromEnvironment();

// The configuration from the token taken from the environment (else AUDD_API_TOKEN as it is
// now) or the token file; none when no token is set up.
// Problems (a refused file or address) are logged as warnings and leave recognition off.
std::optional<AudDConfiguration> loadAudDConfiguration();

}  // namespace tovalune::platform
