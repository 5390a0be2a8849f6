#pragma once

// Where a recording of a continuous MP3 or ADTS AAC connection begins. A connection is
// joined wherever its bytes happen to be, usually inside a frame; a file that begins with
// part of a frame is taken for something else by type-finders (a stray "[" makes it a
// subtitle file). This drops the bytes before the first frame whose header the next
// frame's header confirms, and lets everything after it pass unchanged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "recording/broadcast_recording_format.h"

namespace tovalune {

class AudioFrameAlignment {
public:
    // Bytes looked through for the first confirmed frame before giving up. The bytes before
    // a frame, the frame and the header that confirms it take at most about two of the
    // longest ADTS frames (8,191 bytes, the most its length field holds), and the longest
    // MPEG audio frame is 1,729 bytes; a third ADTS frame's room leaves a margin for the
    // headers a false sync needs to be refuted.
    static constexpr std::size_t kMaximumSearchedBytes = 3 * 8'192;
    // A tag at the start of a stream holds a title and at most a small picture; a larger size
    // is taken for damage, and the bytes are searched instead of skipped.
    static constexpr std::size_t kMaximumSkippedTagBytes = 1 << 20;

    // mp3 looks for MPEG audio frames and aac for ADTS frames; every other format joins
    // whole (Ogg pages, HLS segments) and passes from the first byte.
    explicit AudioFrameAlignment(BroadcastRecordingFormat format);

    // Takes the connection's next chunk and returns the bytes now due to the file: none while
    // it is still looking, then the first frame and whatever is held after it, then each
    // chunk as it is. The view lasts until the next call.
    std::span<const std::uint8_t> take(std::span<const std::uint8_t> chunk);

    // A frame was found, or the search gave up: every later chunk passes as it is.
    bool isPassingThrough() const { return stage_ == Stage::passing; }
    // Bytes taken and not yet due: dropped if the connection ends here, as they hold no whole frame.
    std::size_t heldByteCount() const { return held_.size(); }

private:
    enum class Framing { mpegAudio, adts };
    enum class Stage { readingTag, skippingTag, searching, passing };

    // Decides whether the connection begins with an ID3v2 tag, once enough bytes are held.
    void readTag();
    void skipTag();
    // Releases the held bytes from the first confirmed frame, or all of them when the search
    // gives up; none while it must wait for more.
    std::span<const std::uint8_t> search();
    std::span<const std::uint8_t> release(std::size_t from);

    Framing framing_ = Framing::mpegAudio;
    Stage stage_ = Stage::passing;
    std::vector<std::uint8_t> held_;
    // The tag bytes still to drop.
    std::size_t tagBytesLeft_ = 0;
    // Held positions before it cannot begin a confirmed frame.
    std::size_t searchedUpTo_ = 0;
    // What the last call released; the returned view points into it.
    std::vector<std::uint8_t> released_;
};

}  // namespace tovalune
