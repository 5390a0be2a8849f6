#include "playback/stream/stream_audio_tap.h"

#include <algorithm>
#include <string>

#include "playback/stream/stream_text.h"
#include "text/code_points.h"
#include "text/trim.h"

namespace tovalune::stream {

namespace {

// The size of a chunk from its size line, or nothing when the line ends the body
// (the last chunk, or a line that does not parse).
std::optional<std::int64_t> chunkSize(ByteView line) {
  const std::string text = text::replaceInvalidUtf8(asText(line));
  std::string_view field = text;
  for (const std::string_view piece : splitAt(text, ";")) {
    if (!piece.empty()) {
      field = piece;  // extensions after ";" are ignored
      break;
    }
  }
  const std::string trimmed = text::trimWhitespace(field);
  if (trimmed.empty()) return std::nullopt;
  const auto size = parseInteger(trimmed, 16);
  if (!size || *size <= 0) return std::nullopt;
  return size;
}

}  // namespace

StreamAudioTap::StreamAudioTap(bool isChunked, std::int64_t connectionID, AudioCallback onAudio,
                               std::optional<IcyMetadataParser> icyMetadataParser)
    : isChunked_(isChunked),
      connectionID_(connectionID),
      onAudio_(std::move(onAudio)),
      icyMetadataParser_(std::move(icyMetadataParser)) {}

void StreamAudioTap::feed(ByteView data) {
  if (isFinished_) return;
  if (isChunked_) {
    pending_.insert(pending_.end(), data.begin(), data.end());
    processChunks();
  } else {
    deliver(data);
  }
}

void StreamAudioTap::deliver(ByteView audio) {
  if (icyMetadataParser_) {
    icyMetadataParser_->process(audio, [this](ByteView run) {
      if (!run.empty() && onAudio_) onAudio_(run, connectionID_);
      return true;
    });
  } else if (!audio.empty() && onAudio_) {
    onAudio_(audio, connectionID_);
  }
}

void StreamAudioTap::processChunks() {
  std::size_t consumed = 0;
  const auto available = [&] { return pending_.size() - consumed; };
  while (!isFinished_) {
    if (chunkState_ == ChunkState::header) {
      const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(consumed);
      constexpr std::uint8_t lineEnd[] = {'\r', '\n'};
      const auto found = std::search(begin, pending_.end(), std::begin(lineEnd), std::end(lineEnd));
      const auto lineLength = static_cast<std::size_t>(found - begin);
      // Without a line end yet, a last CR may be the start of one: allow for it, so that
      // where the reads happen to cut the stream never decides whether a line is too long.
      const bool mayEndWithCR = found == pending_.end() && lineLength > 0 && pending_.back() == '\r';
      if (lineLength > maxChunkSizeLineBytes + (mayEndWithCR ? 1 : 0)) {
        isFinished_ = true;
        break;
      }
      if (found == pending_.end()) break;  // wait for the rest of the line
      const auto size = chunkSize(ByteView(pending_.data() + consumed, lineLength));
      consumed += lineLength + 2;
      if (!size) {
        isFinished_ = true;
        break;
      }
      chunkBytesRemaining_ = *size;
      chunkState_ = ChunkState::body;
    } else if (chunkState_ == ChunkState::body) {
      if (available() == 0) break;
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(available()), chunkBytesRemaining_));
      deliver(ByteView(pending_.data() + consumed, n));
      consumed += n;
      chunkBytesRemaining_ -= static_cast<std::int64_t>(n);
      if (chunkBytesRemaining_ == 0) chunkState_ = ChunkState::trailer;
    } else {
      if (available() < 2) break;
      consumed += 2;  // the line end after the data, not checked
      chunkState_ = ChunkState::header;
    }
  }
  if (isFinished_) {
    pending_.clear();
  } else {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(consumed));
  }
}

}  // namespace tovalune::stream
