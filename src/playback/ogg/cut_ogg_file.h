#pragma once

// An Ogg recording whose writer died (a crash, a power cut, the out-of-memory killer) stops
// wherever the last write stopped: without its end-of-stream page, perhaps inside a page.
// Ending it after its last whole page makes it a complete stream again, which players read
// to its end with the right duration.

#include <cstdint>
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
    };
    Outcome outcome = Outcome::unchanged;
    // Bytes cut from the end: a torn page, pages of a packet that never ends, trailing bytes.
    std::uint64_t droppedBytes = 0;

    friend bool operator==(const CutOggFileEnding&, const CutOggFileEnding&) = default;
};

// Reads the open file `fd` (readable and writable) from its start and ends it as above.
// Only the first logical stream's chain of checked, consecutive pages counts; what follows
// its first break is dropped unless a later page of the stream shows that the break is
// damage inside the file. The ending, or the system's error number.
std::variant<CutOggFileEnding, int> endCutOggFile(int fd);

}  // namespace tovalune
