/*
 * Builds song identity keys from the strongest identifier at hand and ranks existing keys by their
 * prefix. `strength` reads back the same prefix constants that `identity` writes, so the two must
 * change together. `preferredIdentity` uses that rank so a held key is replaced only by a key of a
 * strictly stronger kind.
 */
#include "library/song_identity.h"

#include "text/case.h"
#include "text/code_points.h"
#include "text/trim.h"

namespace tovalune {
namespace {

constexpr std::string_view kIsrcPrefix = "isrc:";
constexpr std::string_view kAppleMusicPrefix = "appleMusic:";
constexpr std::string_view kShazamPrefix = "shazam:";
constexpr std::string_view kTitlePrefix = "title:";

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string trimmed = text::trimWhitespaceAndNewlines(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

std::optional<std::string> SongIdentity::normalizedISRC(const std::optional<std::string>& isrc) {
  const auto trimmed = trimmedNonEmpty(isrc);
  // An ISRC that is absent or only whitespace gives none before any filtering.
  if (!trimmed) return std::nullopt;
  std::u32string kept;
  for (const char32_t c : text::toCodePoints(*trimmed)) {
    if (text::isAlphanumeric(c)) kept.push_back(c);
  }
  std::string normalized = text::uppercased(text::fromCodePoints(kept));
  // An ISRC made only of characters that `text::isAlphanumeric` rejects leaves nothing here and
  // gives none, so `identity` falls through to the next kind.
  if (normalized.empty()) return std::nullopt;
  return normalized;
}

std::string SongIdentity::identity(const std::optional<std::string>& isrc,
                                   const std::optional<std::string>& appleMusicID,
                                   const std::optional<std::string>& shazamID, std::string_view displayTitle) {
  if (const auto normalized = normalizedISRC(isrc)) return std::string(kIsrcPrefix) + *normalized;
  // IDs are trimmed but otherwise kept as written, and an ID that is empty after trimming falls
  // through to the next kind.
  if (const auto id = trimmedNonEmpty(appleMusicID)) return std::string(kAppleMusicPrefix) + *id;
  if (const auto id = trimmedNonEmpty(shazamID)) return std::string(kShazamPrefix) + *id;
  // The title fallback always gives a key, so `identity` never fails; an empty title gives just
  // "title:".
  return std::string(kTitlePrefix) + text::lowercased(text::folded(displayTitle));
}

std::string SongIdentity::preferredIdentity(const std::optional<std::string>& held, std::string newKey) {
  if (!held) return newKey;
  // Ties keep the held key: with "shazam:1" held, "shazam:2" is ignored, while "isrc:X" replaces
  // it.
  return strength(newKey) > strength(*held) ? std::move(newKey) : *held;
}

int SongIdentity::strength(std::string_view key) {
  // Title keys and any text without a known prefix all rank 1.
  if (key.starts_with(kIsrcPrefix)) return 4;
  if (key.starts_with(kAppleMusicPrefix)) return 3;
  if (key.starts_with(kShazamPrefix)) return 2;
  return 1;
}

}  // namespace tovalune
