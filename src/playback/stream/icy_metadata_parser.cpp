/*
 * Demultiplexes an ICY body in three states kept across calls: counting audio bytes until the next
 * metadata, reading a length byte, and filling the metadata buffer. process walks each block
 * through these states and hands audio runs to emit. When a metadata block is complete,
 * handleMetadataBlock extracts StreamTitle and calls onMetadata_ only when the title differs from
 * the last one reported.
 */
#include "playback/stream/icy_metadata_parser.h"

#include <algorithm>

#include "library/log/app_log.h"
#include "playback/stream/stream_text.h"
#include "text/trim.h"

namespace tovalune::stream {

IcyMetadataParser::IcyMetadataParser(std::int64_t metadataInterval, TitleCallback onMetadata)
    : metadataInterval_(metadataInterval),
      onMetadata_(std::move(onMetadata)),
      audioBytesUntilMetadata_(metadataInterval) {}

bool IcyMetadataParser::process(ByteView block, const Emit& emit) {
  std::size_t i = 0;
  while (i < block.size()) {
    const std::size_t left = block.size() - i;
    if (audioBytesUntilMetadata_ > 0) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(left), audioBytesUntilMetadata_));
      // A run never crosses the metadata point, so one block can yield several runs.
      if (!emit(block.subspan(i, n))) return false;
      audioBytesUntilMetadata_ -= static_cast<std::int64_t>(n);
      i += n;
    } else if (!metadataBytesRemaining_) {
      // The length byte counts 16-byte units, so 2 means 32 bytes. Zero means no metadata this
      // time, and audio counting restarts.
      const std::size_t length = std::size_t{block[i]} * 16;
      ++i;
      if (length > 0) {
        metadataBytesRemaining_ = length;
        metadataBuffer_.clear();
        metadataBuffer_.reserve(length);
      } else {
        audioBytesUntilMetadata_ = metadataInterval_;
      }
    } else {
      // The metadata block may be split across calls; the buffer keeps the part already received.
      const std::size_t n = std::min(left, *metadataBytesRemaining_);
      metadataBuffer_.insert(metadataBuffer_.end(), block.begin() + static_cast<std::ptrdiff_t>(i),
                             block.begin() + static_cast<std::ptrdiff_t>(i + n));
      *metadataBytesRemaining_ -= n;
      i += n;
      if (*metadataBytesRemaining_ == 0) {
        handleMetadataBlock();
        metadataBytesRemaining_.reset();
        metadataBuffer_.clear();
        // After a block, a full interval of audio follows before the next length byte.
        audioBytesUntilMetadata_ = metadataInterval_;
      }
    }
  }
  return true;
}

void IcyMetadataParser::handleMetadataBlock() {
  // Blocks are padded with NUL bytes up to their 16-byte length.
  const auto end = std::find(metadataBuffer_.begin(), metadataBuffer_.end(), std::uint8_t{0});
  const ByteView used(metadataBuffer_.data(), static_cast<std::size_t>(end - metadataBuffer_.begin()));
  // An all-NUL block reports nothing and keeps the last title.
  if (used.empty()) return;

  const std::string text = decodeUtf8OrLatin1(used);
  std::optional<std::string> title;
  if (auto value = icyMetadataValue("StreamTitle", text)) {
    std::string trimmed = text::trimWhitespaceAndNewlines(*value);
    // A blank title counts as absent.
    if (!trimmed.empty()) title = std::move(trimmed);
  }
  AppLog::Category::stream().log(AppLog::Level::debug, [&] {
    return "metadata " + text + " parsedTitle=" + title.value_or("-");
  });
  // Repeats are dropped. Because the stored title starts absent, an opening block without a title
  // reports nothing.
  if (title == lastStreamTitle_) return;
  lastStreamTitle_ = title;
  if (onMetadata_) onMetadata_(title);
}

std::optional<std::string> icyMetadataValue(std::string_view key, std::string_view text) {
  const std::string opener = std::string(key) + "='";
  // Matching starts at any position. "StreamTitle='A - B';StreamUrl='';" gives "A - B".
  for (std::size_t i = 0; i + opener.size() <= text.size(); ++i) {
    if (!startsWithIgnoringAsciiCase(text.substr(i), opener)) continue;
    const std::string_view rest = text.substr(i + opener.size());
    const std::size_t close = rest.find('\'');
    if (close != std::string_view::npos) return std::string(rest.substr(0, close));
    // A key at the very end, as in "StreamTitle='", has no value.
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
  }
  return std::nullopt;
}

}  // namespace tovalune::stream
