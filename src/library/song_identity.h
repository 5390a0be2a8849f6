#pragma once

// The song identity key: one short text per song, so that two plays are the same song
// exactly when their keys are equal. Made from the strongest identifier at hand:
// "isrc:" + the normalised ISRC, else "appleMusic:" + the Apple Music ID, else
// "shazam:" + the Shazam ID, else "title:" + the folded display title.
//
// The recogniser's match filter (RecognitionMatchFilter) offers these as its own
// static members by deriving from this type.

#include <optional>
#include <string>
#include <string_view>

namespace tovalune {

struct SongIdentity {
  // Trimmed, letters, marks and numbers only, upper-cased; none when nothing is left.
  static std::optional<std::string> normalizedISRC(const std::optional<std::string>& isrc);
  static std::string identity(const std::optional<std::string>& isrc, const std::optional<std::string>& appleMusicID,
                              const std::optional<std::string>& shazamID, std::string_view displayTitle);
  // The held key, unless there is none or the new one is of a strictly stronger kind.
  static std::string preferredIdentity(const std::optional<std::string>& held, std::string newKey);
  // 4 for "isrc:", 3 for "appleMusic:", 2 for "shazam:", 1 for anything else.
  static int strength(std::string_view key);
};

}  // namespace tovalune
