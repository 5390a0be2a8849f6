/*
 * Maps a Content-Type value to a capture file extension: firstPiece takes the media type before
 * any parameters, trimming and lower-casing normalise it, and a linear scan of a fixed table finds
 * the extension. A step that yields nothing makes the whole result empty.
 */
#include "recognition/recognizer/capture_content_type.h"

#include <array>
#include <utility>

#include "playback/stream/stream_text.h"

namespace tovalune::recognition {
namespace {

// Several spellings map to each of the four extensions; lookup is an exact match on the
// lower-cased type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kExtensionsByMediaType{{
    {"audio/mpeg", "mp3"},
    {"audio/mp3", "mp3"},
    {"audio/x-mpeg", "mp3"},
    {"audio/aac", "aac"},
    {"audio/aacp", "aac"},
    {"audio/x-aac", "aac"},
    {"audio/adts", "aac"},
    {"application/mp2t", "ts"},
    {"audio/mp2t", "ts"},
    {"video/mp2t", "ts"},
    {"application/mp4", "mp4"},
    {"audio/mp4", "mp4"},
    {"audio/x-m4a", "mp4"},
    {"video/mp4", "mp4"},
}};

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed from both ends, so " audio/mpeg\t" becomes "audio/mpeg".
std::string_view trimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isSpaceOrTab(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The first piece between semicolons that is not empty (a leading ";" is harmless).
std::optional<std::string_view> firstPiece(std::string_view text) {
  // Empty pieces are skipped: ";;audio/aac;charset=x" yields "audio/aac", while ";;" or "" yields
  // none.
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view piece = text.substr(0, end);
    if (!piece.empty()) {
      return piece;
    }
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> captureFileExtension(std::optional<std::string_view> contentType) {
  if (!contentType) {
    return std::nullopt;
  }
  // A piece made only of spaces is returned and trims to nothing, which matches no table entry.
  const std::optional<std::string_view> piece = firstPiece(*contentType);
  if (!piece) {
    return std::nullopt;
  }
  // Media types are ASCII; no other letter can lower-case into one of the table's.
  const std::string mediaType = stream::asciiLowercased(trimSpacesAndTabs(*piece));
  for (const auto& [type, extension] : kExtensionsByMediaType) {
    if (mediaType == type) {
      return std::string(extension);
    }
  }
  return std::nullopt;
}

}  // namespace tovalune::recognition
