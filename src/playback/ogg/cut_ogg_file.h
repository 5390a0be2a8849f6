#pragma once

// An Ogg recording whose writer died (a crash, a power cut, the out-of-memory killer) stops
// wherever the last write stopped: without its end-of-stream page, perhaps inside a page.
// Ending it after its last whole page makes it a complete stream again, which players read
// to its end with the right duration. A recording that chains streams keeps every whole one.
//
// The file is found on disk, not made here, so it is read as outside input: it is written
// only when it is the program's own, reading it takes time in proportion to its size
// whatever its bytes, and a program that quits need not wait for it.

#include <cstdint>
#include <functional>
#include <variant>

namespace tovalune {

struct CutOggFileEnding {
    enum class Outcome {
        // Already a whole stream that ends with its end-of-stream page; nothing was written.
        unchanged,
        // Cut after the last whole page on which a packet ends; that page now ends the stream.
        ended,
        // Not even the stream's first page is whole; nothing was written.
        noWholePage,
        // Pages of the stream follow a break inside the file; nothing was written, as cutting
        // at the break would lose them.
        damagedInside,
        // Not a regular file of the effective user with one name; nothing was written, as a
        // hard link named like a recording would make the program cut another file.
        notRewritable,
        // The caller asked to stop; nothing was written.
        stopped,
    };
    Outcome outcome = Outcome::unchanged;
    // Bytes cut from the end: a torn page, pages of a packet that never ends, trailing bytes.
    std::uint64_t droppedBytes = 0;

    friend bool operator==(const CutOggFileEnding&, const CutOggFileEnding&) = default;
};

// Reads the open file `fd` (readable and writable) from its start and ends it as above.
// Only the chain of checked, consecutive pages from the first stream on counts; a stream
// chains on when its first page follows the last page of the stream before. What follows
// the chain's first break is dropped unless a later page of the last stream shows that the
// break is damage inside the file. A last stream that has no audio yet is dropped whole.
// `shouldStop` is asked before every read. The ending, or the system's error number.
std::variant<CutOggFileEnding, int> endCutOggFile(int fd, const std::function<bool()>& shouldStop = {});

}  // namespace tovalune
