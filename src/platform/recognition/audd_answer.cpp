/*
 * Turns an AudD response body into one of four outcomes: a song, no match, a service error or an
 * unreadable answer. parseAudDAnswer parses without exceptions, checks "status", and only for
 * "success" with a result object passes on to songOf, which fills an AudDSong from the top-level
 * fields and the "apple_music" and "spotify" blocks. The small helpers return null or none for
 * absent, null, wrongly typed or empty values, so songOf can chain lookups through missing blocks
 * without checking each level.
 */
#include "platform/recognition/audd_answer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>

namespace tovalune::platform {
namespace {

using nlohmann::json;

// Returns null for a non-object as well as for a missing key, so a string or array where an object
// is expected reads as absent.
const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A non-empty text member; the service leaves absent fields out or sends null.
std::optional<std::string> text(const json* object, std::string_view key) {
    if (object == nullptr) {
        return std::nullopt;
    }
    const json* value = member(*object, key);
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// Only integers above zero count; 0, negatives and floats such as 600.0 give none. The value is
// capped at kAudDArtworkSize, so 3000 becomes 600 while 300 stays 300.
std::optional<int> positiveInteger(const json* object, std::string_view key) {
    const json* value = object == nullptr ? nullptr : member(*object, key);
    if (value == nullptr || !value->is_number_integer() || value->get<std::int64_t>() <= 0) {
        return std::nullopt;
    }
    return static_cast<int>(std::min<std::int64_t>(value->get<std::int64_t>(), kAudDArtworkSize));
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text, so a replacement is never scanned again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

std::optional<std::string> artworkURL(const json* appleMusic) {
    const json* artwork = appleMusic == nullptr ? nullptr : member(*appleMusic, "artwork");
    std::optional<std::string> address = text(artwork, "url");
    if (!address) {
        return std::nullopt;
    }
    // For "…/{w}x{h}bb.jpg" with width 3000 and no height, both become 600, giving
    // "…/600x600bb.jpg"; without a "url" no artwork address is returned at all.
    replaceAll(*address, "{w}", std::to_string(positiveInteger(artwork, "width").value_or(kAudDArtworkSize)));
    replaceAll(*address, "{h}", std::to_string(positiveInteger(artwork, "height").value_or(kAudDArtworkSize)));
    return address;
}

std::vector<std::string> genres(const json* appleMusic) {
    std::vector<std::string> names;
    const json* list = appleMusic == nullptr ? nullptr : member(*appleMusic, "genreNames");
    if (list == nullptr || !list->is_array()) {
        return names;
    }
    // Non-string and empty entries are skipped; order and duplicates are kept as sent.
    for (const json& name : *list) {
        if (name.is_string() && !name.get_ref<const std::string&>().empty()) {
            names.push_back(name.get<std::string>());
        }
    }
    return names;
}

AudDAnswer songOf(const json& result) {
    const json* appleMusic = member(result, "apple_music");
    const json* spotify = member(result, "spotify");
    AudDSong song;
    song.title = text(&result, "title");
    song.artist = text(&result, "artist");
    // A custom-catalog match carries only an audio id: nothing this program can show.
    if (!song.title && !song.artist) {
        return AudDNoMatch{};
    }
    if (const std::optional<std::string> timecode = text(&result, "timecode")) {
        // A malformed timecode leaves timecodeSeconds empty but the song is still returned.
        song.timecodeSeconds = parseAudDTimecode(*timecode);
    }
    song.isrc = text(appleMusic, "isrc");
    if (!song.isrc) {
        // Apple Music's ISRC wins; the Spotify external ids are read only when it is absent.
        song.isrc = text(spotify == nullptr ? nullptr : member(*spotify, "external_ids"), "isrc");
    }
    song.appleMusicID = text(appleMusic == nullptr ? nullptr : member(*appleMusic, "playParams"), "id");
    song.appleMusicURL = text(appleMusic, "url");
    song.artworkURL = artworkURL(appleMusic);
    song.genres = genres(appleMusic);
    return song;
}

// With any status other than 200 the status message wins and `why` is dropped, since the body is
// then most likely not the service's answer.
AudDAnswer unreadable(int httpStatus, std::string_view why) {
    if (httpStatus != 200) {
        return AudDUnreadableAnswer{"The recognition service answered with HTTP status " + std::to_string(httpStatus)};
    }
    return AudDUnreadableAnswer{"The recognition service's answer could not be read: " + std::string(why)};
}

}  // namespace

// "03:25" gives 205.0. Exactly two second digits are required, so "3:5" and "1:2:3" fail; a
// leading colon fails; the digit check rejects signs, so "-1:30" fails even though from_chars
// would read the minus.
std::optional<double> parseAudDTimecode(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || text.size() - colon - 1 != 2) {
        return std::nullopt;
    }
    int minutes = 0;
    int seconds = 0;
    const char* minutesEnd = text.data() + colon;
    const auto [minutesStop, minutesError] = std::from_chars(text.data(), minutesEnd, minutes);
    const auto [secondsStop, secondsError] = std::from_chars(minutesEnd + 1, text.data() + text.size(), seconds);
    if (minutesError != std::errc{} || minutesStop != minutesEnd || secondsError != std::errc{} ||
        secondsStop != text.data() + text.size() || minutes < 0 || seconds < 0 || seconds > 59 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c == ':' || (c >= '0' && c <= '9'); })) {
        return std::nullopt;
    }
    return minutes * 60.0 + seconds;
}

bool isAudDTokenUnusable(std::int64_t errorCode) {
    // Membership test in a fixed list of six codes; any other code, including 0, is not treated as
    // token-related.
    constexpr std::array<std::int64_t, 6> kCodes = {900, 901, 902, 903, 904, 905};
    return std::find(kCodes.begin(), kCodes.end(), errorCode) != kCodes.end();
}

AudDAnswer parseAudDAnswer(std::string_view body, int httpStatus) {
    // Parsing without exceptions marks broken JSON as discarded instead of throwing.
    const json answer = json::parse(body.begin(), body.end(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        return unreadable(httpStatus, "not a JSON object");
    }
    const json* status = member(answer, "status");
    if (status == nullptr || !status->is_string()) {
        return unreadable(httpStatus, "no status");
    }
    // Checked before "result" is looked at, so an error answer carrying a result is never read as
    // a song.
    if (*status == "error") {
        const json* error = member(answer, "error");
        const json* code = error == nullptr ? nullptr : member(*error, "error_code");
        AudDServiceError serviceError;
        // A missing or non-integer code becomes 0, and a missing message becomes a generic text.
        serviceError.code = code != nullptr && code->is_number_integer() ? code->get<std::int64_t>() : 0;
        serviceError.message = text(error, "error_message").value_or("The recognition service reported an error");
        return serviceError;
    }
    if (*status != "success") {
        return unreadable(httpStatus, "unknown status");
    }
    const json* result = member(answer, "result");
    if (result == nullptr || !result->is_object()) {
        // A "success" with a null or missing result means the service knows no song.
        return AudDNoMatch{};
    }
    return songOf(*result);
}

}  // namespace tovalune::platform
