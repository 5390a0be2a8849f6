/*
 * Rewrites HLS playlists so that their URIs point back at the proxy's "/_upstream" route.
 * rewriteHLSPlaylist decodes the body and rejects text without an "#EXT-X-" line. It decides once
 * whether the playlist can be recorded, then walks the lines. Blank lines are copied as they are.
 * Comment lines have their URI="…" attributes replaced. Other lines are resolved as URLs and
 * replaced with a local reference. A flag set by #EXTINF carries from a tag to the next URI line.
 * PlaylistWriter refuses output past maxRewrittenPlaylistBytes. captureKind reads the "capture"
 * value of such a reference back from a request target.
 */
#include "playback/stream/hls_playlist.h"

#include <algorithm>
#include <array>
#include <vector>

#include "playback/stream/stream_text.h"
#include "text/trim.h"

namespace tovalune::stream {

namespace {

// Whole-string matches only, so the caller must pass the media type already lower-cased and
// without parameters.
constexpr std::array<std::string_view, 9> playlistContentTypes = {
    "application/mpegurl", "application/pls+xml", "application/vnd.apple.mpegurl",
    "application/x-mpegurl", "audio/m3u", "audio/mpegurl", "audio/x-m3u", "audio/x-mpegurl",
    "audio/x-scpls"};

constexpr std::array<std::string_view, 7> mediaSegmentExtensions = {"aac", "cmfa", "m4a", "m4s",
                                                                   "mp3", "mp4", "ts"};

// Trimmed lines are compared without regard to ASCII case. A plain M3U list without "#EXT-X-" tags
// gives false.
bool isHLSText(std::string_view text) {
  NewlineSplitter lines(text);
  while (const auto line = lines.next()) {
    if (startsWithIgnoringAsciiCase(text::trimWhitespaceAndNewlines(*line), "#EXT-X-")) return true;
  }
  return false;
}

// The tag is matched by its prefix. When the playlist cannot be recorded, every reference gets
// "0", so nothing is tapped.
std::string_view captureValueForTag(std::string_view line, bool recordable) {
  if (!recordable) return captureNone;
  if (startsWithIgnoringAsciiCase(line, "#EXT-X-MAP")) return captureInitialization;
  if (startsWithIgnoringAsciiCase(line, "#EXT-X-PART") || startsWithIgnoringAsciiCase(line, "#EXT-X-PRELOAD-HINT")) {
    return captureMedia;
  }
  return captureNone;
}

struct AttributeValue {
  std::size_t begin;  // first character inside the quotes
  std::size_t end;    // the closing quote
};

// Every match of URI="([^"]+)" (case-insensitive), left to right.
std::vector<AttributeValue> uriAttributeValues(std::string_view line) {
  constexpr std::string_view opener = "URI=\"";
  std::vector<AttributeValue> values;
  std::size_t position = 0;
  // Every position is tried, so a match may start anywhere on the line, even inside another
  // attribute's text.
  while (position + opener.size() <= line.size()) {
    if (!startsWithIgnoringAsciiCase(line.substr(position), opener)) {
      ++position;
      continue;
    }
    const std::size_t begin = position + opener.size();
    const std::size_t close = line.find('"', begin);
    // Without a closing quote no later opener can match either.
    if (close == std::string_view::npos) break;
    // An empty URI="" is not a match. Scanning moves on one character, and no later opener can
    // start inside the two quotes.
    if (close == begin) {
      ++position;
      continue;
    }
    values.push_back({begin, close});
    // Matches never overlap; the search resumes after the closing quote.
    position = close + 1;
  }
  return values;
}

// Appends to the output unless that would pass the size limit.
class PlaylistWriter {
 public:
  explicit PlaylistWriter(std::size_t inputSize) {
    // The first reservation is one and a half times the input, capped at the limit. A 100-byte
    // playlist reserves 150 bytes.
    output_.reserve(std::min(inputSize + inputSize / 2, maxRewrittenPlaylistBytes));
  }

  [[nodiscard]] bool append(std::string_view text) {
    // The subtraction form cannot overflow, and it cannot wrap because output_ never exceeds the
    // limit. With 10 bytes of room left, an 11-byte text is refused and nothing is appended.
    if (text.size() > maxRewrittenPlaylistBytes - output_.size()) return false;
    // Grown by hand so that the buffer never passes the limit either.
    if (const std::size_t needed = output_.size() + text.size(); needed > output_.capacity()) {
      // Capacity at least doubles to keep appends cheap, but it is clamped to the limit.
      output_.reserve(std::min(std::max(needed, output_.capacity() * 2), maxRewrittenPlaylistBytes));
    }
    output_.insert(output_.end(), text.begin(), text.end());
    return true;
  }

  // Called once, at the end; the writer is left empty afterwards.
  Bytes take() { return std::move(output_); }

 private:
  Bytes output_;
};

// It holds references to rewriteHLSPlaylist's arguments, so it lives only for that call.
struct RewriteContext {
  const net::Url& playlistURL;
  std::string_view tokenPathPrefix;
  bool recordable;
  const RewriteCancelled& isCancelled;
};

// Each URI attribute value replaced by a local reference, built left to right in one pass.
std::optional<HLSRewriteFailure> rewriteURIAttributes(std::string_view line, const RewriteContext& context,
                                                      PlaylistWriter& writer) {
  // One capture value serves every URI on the line.
  const std::string_view capture = captureValueForTag(line, context.recordable);
  std::size_t copiedUpTo = 0;
  for (const AttributeValue& value : uriAttributeValues(line)) {
    if (context.isCancelled()) return HLSRewriteFailure::cancelled;
    const auto url = resolvePlaylistURL(line.substr(value.begin, value.end - value.begin), context.playlistURL);
    // An unresolvable or non-http(s) URI is left in place: copiedUpTo stays put, so its original
    // text goes out with the next chunk.
    if (!url) continue;
    // The text since the last value, up to and including URI=", is written, then the reference in
    // place of the value. For example, #EXT-X-MAP:URI="init.mp4" becomes
    // #EXT-X-MAP:URI="<prefix>/_upstream?…capture=initialization".
    if (!writer.append(line.substr(copiedUpTo, value.begin - copiedUpTo)) ||
        !writer.append(localUpstreamReference(context.tokenPathPrefix, *url, capture))) {
      return HLSRewriteFailure::tooLarge;
    }
    // Copying resumes at the closing quote, so the quote is kept.
    copiedUpTo = value.end;
  }
  // The rest of the line, from the last closing quote on, is written.
  if (!writer.append(line.substr(copiedUpTo))) return HLSRewriteFailure::tooLarge;
  return std::nullopt;
}

// One line into the writer; `nextURIIsMedia` carries from line to line.
std::optional<HLSRewriteFailure> rewritePlaylistLine(std::string_view line, const RewriteContext& context,
                                                     bool& nextURIIsMedia, PlaylistWriter& writer) {
  const std::string trimmed = text::trimWhitespaceAndNewlines(line);
  if (trimmed.empty()) {
    // Blank lines are copied untrimmed, whitespace included.
    if (!writer.append(line)) return HLSRewriteFailure::tooLarge;
    return std::nullopt;
  }
  // Every comment line, not only a known tag, has its URI attributes rewritten. The untrimmed line
  // is used, so leading spaces survive.
  if (trimmed.front() == '#') {
    // #EXTINF announces a media segment on the next URI line, and #EXT-X-STREAM-INF announces a
    // variant playlist. Other tags between them leave the flag as it was.
    if (startsWithIgnoringAsciiCase(trimmed, "#EXTINF:")) {
      nextURIIsMedia = true;
    } else if (startsWithIgnoringAsciiCase(trimmed, "#EXT-X-STREAM-INF:")) {
      nextURIIsMedia = false;
    }
    return rewriteURIAttributes(line, context, writer);
  }
  // Either sign counts. "chunk12.ts" without a preceding #EXTINF is still media, while "low.m3u8"
  // after #EXT-X-STREAM-INF is not.
  const bool isMedia = context.recordable && (nextURIIsMedia || isMediaSegmentURL(trimmed));
  // The flag applies to one URI line only.
  nextURIIsMedia = false;
  const auto url = resolvePlaylistURL(trimmed, context.playlistURL);
  // A resolved URI is replaced by its reference, dropping the line's surrounding whitespace. An
  // unresolvable line is copied verbatim.
  const bool written =
      url ? writer.append(localUpstreamReference(context.tokenPathPrefix, *url, isMedia ? captureMedia : captureNone))
          : writer.append(line);
  if (!written) return HLSRewriteFailure::tooLarge;
  return std::nullopt;
}

}  // namespace

std::optional<StreamCaptureResourceKind> captureKind(std::string_view target, std::string_view tokenPathPrefix) {
  std::string path;
  std::optional<std::string> query;
  // Targets without a scheme, such as a bare "/tok/_upstream?…", are split by hand at the first
  // '?'.
  if (const auto url = net::Url::parse(target); url && url->hasScheme()) {
    path = url->path();
    query = url->query();
  } else if (const std::size_t mark = target.find('?'); mark != std::string_view::npos) {
    path = target.substr(0, mark);
    query = std::string(target.substr(mark + 1));
  } else {
    path = target;
  }

  // The path must equal prefix plus route exactly; any other path is a continuous stream.
  if (path != std::string(tokenPathPrefix) + std::string(upstreamRoutePath)) {
    return StreamCaptureResourceKind::continuous;
  }
  if (!query) return std::nullopt;
  const auto items = net::decodeQueryItems(*query);
  if (!items) return std::nullopt;
  // Only the first "capture" item decides. A value of "0" or any unknown value means not tapped.
  // With prefix "/tok", "/tok/_upstream?url=…&capture=media" gives hlsMedia.
  for (const auto& item : *items) {
    if (item.name != "capture") continue;
    if (item.value == captureInitialization) return StreamCaptureResourceKind::hlsInitialization;
    if (item.value == captureMedia || item.value == "1") return StreamCaptureResourceKind::hlsMedia;
    return std::nullopt;
  }
  return std::nullopt;
}

HLSRewrite rewriteHLSPlaylist(ByteView body, const net::Url& playlistURL, std::string_view tokenPathPrefix,
                              const RewriteCancelled& isCancelled) {
  const std::string decoded = decodeUtf8OrLatin1(body);
  const std::string_view text = dropByteOrderMark(decoded);
  if (!isHLSText(text)) return HLSRewriteFailure::notHLS;

  // Recordability is decided once from the raw body and holds for every line.
  const RewriteContext context{playlistURL, tokenPathPrefix, !unrecordableHLSReason(body), isCancelled};
  bool nextURIIsMedia = false;
  PlaylistWriter writer(decoded.size());
  NewlineSplitter lines(text);
  // "\n" goes before each line except the first, so every separator in the output comes from here.
  for (bool first = true; const auto line = lines.next(); first = false) {
    if (isCancelled()) return HLSRewriteFailure::cancelled;
    if (!first && !writer.append("\n")) return HLSRewriteFailure::tooLarge;
    if (const auto failure = rewritePlaylistLine(*line, context, nextURIIsMedia, writer)) return *failure;
  }
  return writer.take();
}

std::optional<std::string> unrecordableHLSReason(ByteView body) {
  const std::string text = decodeUtf8OrLatin1(body);
  // This is a substring test over the whole text and runs before the key check, so a playlist with
  // both reports "byte-range".
  if (containsIgnoringAsciiCase(text, "#EXT-X-BYTERANGE")) return "byte-range";
  NewlineSplitter lines(text);
  while (const auto line = lines.next()) {
    // The tag must begin the trimmed line, but METHOD=NONE is sought anywhere on it.
    // "#EXT-X-KEY:METHOD=AES-128,URI=…" gives "encrypted".
    if (startsWithIgnoringAsciiCase(text::trimWhitespace(*line), "#EXT-X-KEY:") &&
        !containsIgnoringAsciiCase(*line, "METHOD=NONE")) {
      return "encrypted";
    }
  }
  return std::nullopt;
}

std::optional<net::Url> resolvePlaylistURL(std::string_view uri, const net::Url& base) {
  auto url = base.resolved(uri);
  if (!url) return std::nullopt;
  const std::string scheme = url->schemeLowercased();
  // The scheme is compared lower-cased, so "HTTPS" passes. Every other scheme is refused.
  if (scheme != "http" && scheme != "https") return std::nullopt;
  return url;
}

bool isMediaSegmentURL(std::string_view uri) {
  const auto url = net::Url::parse(uri);
  if (!url) return false;
  // The comparison ignores case, so ".TS" counts. The query plays no part because only the path's
  // extension is read.
  const std::string extension = asciiLowercased(url->pathExtension());
  for (const std::string_view candidate : mediaSegmentExtensions) {
    if (extension == candidate) return true;
  }
  return false;
}

std::string localUpstreamReference(std::string_view tokenPathPrefix, const net::Url& url,
                                   std::string_view capture) {
  // captureKind looks the "capture" item up by name, so the item order does not matter to it.
  return std::string(tokenPathPrefix) + std::string(upstreamRoutePath) + "?" +
         net::encodeQueryItems({{"url", url.toString()}, {"capture", std::string(capture)}});
}

bool isPlaylistContentType(std::string_view mediaType) {
  for (const std::string_view candidate : playlistContentTypes) {
    if (mediaType == candidate) return true;
  }
  return false;
}

}  // namespace tovalune::stream
