#include "playback/ogg/cut_ogg_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "playback/ogg/ogg_bytes.h"
#include "playback/ogg/ogg_page.h"
#include "playback/ogg/ogg_page_writer.h"

namespace tovalune {
namespace {

// Reads go this far ahead of the page in hand: the largest page fits, memory stays small.
constexpr std::size_t readChunkSize = 2 * ogg_layout::maxPageSize;

// Reads the pages of the file one by one, keeping their offsets.
class PageReader {
public:
    explicit PageReader(int fd) : fd_(fd) {}

    struct Read {
        std::optional<OggPage> page;
        std::uint64_t offset = 0;
        int error = 0;
    };

    // The next whole page with a matching checksum; no page at the end of the file and at
    // bytes that are not one.
    Read next() {
        Read read{.offset = offset_};
        for (;;) {
            const std::span<const std::uint8_t> rest = unread();
            if (rest.size() >= ogg_layout::captureSize && !ogg_layout::startsWithCapturePattern(rest)) {
                return read;
            }
            if (const std::optional<std::size_t> length = ogg_layout::completePageLength(rest)) {
                read.page = OggPage::fromBytes(rest.first(*length), OggCrcCheck::validate);
                if (read.page) {
                    advance(*length);
                }
                return read;
            }
            const int error = readMore();
            if (error != 0 || atEnd_) {
                read.error = error;
                return read;
            }
        }
    }

    // Whether a whole page of the stream `serial`, numbered above `sequence`, follows somewhere
    // after the read position (after its first byte when `skipFirstByte`: bytes that did not
    // make a page). Reads on to the end of the file when none does.
    bool findsLaterPage(std::uint32_t serial, std::uint32_t sequence, bool skipFirstByte, int& error) {
        using ogg_layout::capturePattern;
        for (;;) {
            const std::span<const std::uint8_t> rest = unread();
            const std::size_t from = skipFirstByte && !rest.empty() ? 1 : 0;
            const auto found = std::search(rest.begin() + static_cast<std::ptrdiff_t>(from), rest.end(),
                                           capturePattern.begin(), capturePattern.end());
            if (found == rest.end()) {
                // A pattern may straddle the next read.
                const std::size_t passed = rest.size() - std::min(rest.size(), ogg_layout::captureSize - 1);
                advance(passed);
                skipFirstByte = skipFirstByte && passed == 0;
            } else {
                advance(static_cast<std::size_t>(found - rest.begin()));
                skipFirstByte = false;
                const std::span<const std::uint8_t> candidate = unread();
                if (const std::optional<std::size_t> length = ogg_layout::completePageLength(candidate)) {
                    const auto page = OggPage::fromBytes(candidate.first(*length), OggCrcCheck::validate);
                    if (page && page->serial() == serial && page->sequence() > sequence) {
                        return true;
                    }
                    skipFirstByte = true;
                    continue;
                }
            }
            error = readMore();
            if (error != 0 || atEnd_) {
                return false;
            }
        }
    }

private:
    std::span<const std::uint8_t> unread() const { return std::span<const std::uint8_t>(buffer_).subspan(start_); }

    void advance(std::size_t count) {
        start_ += count;
        offset_ += count;
    }

    int readMore() {
        // Bytes already passed are dropped only now, in one move per read rather than per page.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
        const std::size_t kept = buffer_.size();
        buffer_.resize(kept + readChunkSize);
        for (;;) {
            const ssize_t count = ::pread(fd_, buffer_.data() + kept, readChunkSize,
                                          static_cast<off_t>(offset_ + kept));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            buffer_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
            if (count < 0) {
                return errno;
            }
            atEnd_ = count == 0;
            return 0;
        }
    }

    int fd_;
    OggBytes buffer_;
    // Where the unread bytes begin in the buffer, and their offset in the file.
    std::size_t start_ = 0;
    std::uint64_t offset_ = 0;
    bool atEnd_ = false;
};

// True when `page` continues the chain that `previous` ends: the first page opens the stream,
// later ones keep its serial and count on by one.
bool continuesChain(const OggPage& page, const std::optional<OggPage>& previous) {
    if (!previous) {
        return page.isFirstPage() && !page.isContinued();
    }
    return !page.isFirstPage() && page.serial() == previous->serial() &&
           page.sequence() == previous->sequence() + 1 && !previous->isLastPage();
}

int writeAll(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t count = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
        offset += static_cast<std::uint64_t>(count);
    }
    return 0;
}

}  // namespace

std::variant<CutOggFileEnding, int> endCutOggFile(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);

    PageReader reader(fd);
    std::optional<OggPage> previous;
    // The last page on which a packet ends: the stream can end there.
    std::optional<OggPage> lastEnding;
    std::uint64_t lastEndingOffset = 0;
    for (;;) {
        PageReader::Read read = reader.next();
        if (read.error != 0) {
            return read.error;
        }
        if (!read.page || !continuesChain(*read.page, previous)) {
            // Damage inside the file, not a cut at its end: cutting would lose what follows.
            int error = 0;
            const bool laterPageFollows =
                previous && ((read.page && read.page->serial() == previous->serial() &&
                              read.page->sequence() > previous->sequence()) ||
                             reader.findsLaterPage(previous->serial(), previous->sequence(), !read.page, error));
            if (laterPageFollows) {
                return CutOggFileEnding{.outcome = CutOggFileEnding::Outcome::damagedInside};
            }
            if (error != 0) {
                return error;
            }
            break;
        }
        if (read.page->granulePosition() != ogg_layout::noGranule) {
            lastEnding = *read.page;
            lastEndingOffset = read.offset;
        }
        previous = std::move(read.page);
    }
    if (!lastEnding) {
        return CutOggFileEnding{.outcome = CutOggFileEnding::Outcome::noWholePage};
    }

    const OggBytes ending = oggPageEndingStream(*lastEnding);
    const std::uint64_t endOffset = lastEndingOffset + ending.size();
    if (ending == lastEnding->data() && endOffset == fileSize) {
        return CutOggFileEnding{.outcome = CutOggFileEnding::Outcome::unchanged};
    }
    if (const int error = writeAll(fd, ending, lastEndingOffset)) {
        return error;
    }
    if (::ftruncate(fd, static_cast<off_t>(endOffset)) != 0 || ::fsync(fd) != 0) {
        return errno;
    }
    return CutOggFileEnding{.outcome = CutOggFileEnding::Outcome::ended,
                            .droppedBytes = fileSize > endOffset ? fileSize - endOffset : 0};
}

}  // namespace tovalune
