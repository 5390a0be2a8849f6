#pragma once

// What one AudD Standard Recognition answer says, read from its body. The service answers
// every outcome with a JSON body whose "status" decides: "success" with a result object (a
// song), "success" with a null result (nothing known), or "error" with a code and message.
// An error never counts as a song, even when the service attaches a "result" to it (a ban or
// maintenance notice comes that way).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovalune::platform {

// The song fields this program uses, as the answer gives them.
struct AudDSong {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    // Where in the song the sent clip begins, in seconds ("MM:SS" in the answer).
    std::optional<double> timecodeSeconds;
    std::optional<std::string> isrc;
    std::optional<std::string> appleMusicID;
    std::optional<std::string> appleMusicURL;
    // The Apple Music artwork address with its size placeholders filled in.
    std::optional<std::string> artworkURL;
    std::vector<std::string> genres;

    friend bool operator==(const AudDSong&, const AudDSong&) = default;
};

struct AudDNoMatch {
    friend bool operator==(const AudDNoMatch&, const AudDNoMatch&) = default;
};

struct AudDServiceError {
    std::int64_t code = 0;
    std::string message;

    friend bool operator==(const AudDServiceError&, const AudDServiceError&) = default;
};

// Not an answer of the service at all (an HTML error page, a proxy's reply, broken JSON).
struct AudDUnreadableAnswer {
    std::string description;

    friend bool operator==(const AudDUnreadableAnswer&, const AudDUnreadableAnswer&) = default;
};

using AudDAnswer = std::variant<AudDSong, AudDNoMatch, AudDServiceError, AudDUnreadableAnswer>;

// Artwork is asked for at this size (pixels, square), or the largest the service has when
// that is smaller: large enough for notifications and the history, small to download.
inline constexpr int kAudDArtworkSize = 600;

// `httpStatus` only matters when the body is not the service's JSON.
AudDAnswer parseAudDAnswer(std::string_view body, int httpStatus);

// "MM:SS" (minutes may have more digits) as seconds; none for anything else.
std::optional<double> parseAudDTimecode(std::string_view text);

// Codes after which every later request with this token fails the same way: a wrong or
// inactive token, the request limit reached, or a token without access to this endpoint.
bool isAudDTokenUnusable(std::int64_t errorCode);

}  // namespace tovalune::platform
