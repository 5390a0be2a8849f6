#include "playback/ogg/cut_ogg_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "playback/ogg/ogg_byte_order.h"
#include "playback/ogg/ogg_bytes.h"
#include "playback/ogg/ogg_page.h"
#include "playback/ogg/ogg_page_writer.h"
#include "playback/ogg/ogg_window_sums.h"

namespace tovalune {
namespace {

// Reads go this far ahead of the page in hand: the largest page fits, memory stays small.
constexpr std::size_t cutFileReadChunkSize = 2 * ogg_layout::maxPageSize;

// A name of the recording folder may be a hard link to a file elsewhere, or a file of
// another user: only a regular file of our own with this one name is ours to cut.
bool isOwnFileWithOneName(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid();
}

std::uint32_t field32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(ogg_byte_order::readLittleEndian(bytes, offset, 4));
}

// Reads the pages of the file one by one, keeping their offsets. Every read is preceded by
// the question whether to stop; after a stop or a failed read nothing more is read.
class PageReader {
public:
    PageReader(int fd, const std::function<bool()>& shouldStop) : fd_(fd), shouldStop_(shouldStop) {}

    struct Read {
        std::optional<OggPage> page;
        std::uint64_t offset = 0;
    };

    // The next whole page with a matching checksum; no page at the end of the file, at bytes
    // that are not one, and when reading stopped.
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
            if (!readMore()) {
                return read;
            }
        }
    }

    // Whether a whole page of the stream `serial`, numbered above `sequence`, begins somewhere
    // after the read position (after its first byte when `skipFirstByte`: bytes that did not
    // make a page). Reads on to the end of the file when none does. Every "OggS" is a start
    // to judge, and false starts may overlap and claim long pages: their lengths and checksums
    // come from running sums, so each costs the same whatever it claims.
    bool findsLaterPage(std::uint32_t serial, std::uint32_t sequence, bool skipFirstByte) {
        using ogg_layout::capturePattern;
        sums_.sum(buffer_);
        keepSums_ = true;
        std::size_t skip = skipFirstByte ? 1 : 0;
        for (;;) {
            const std::span<const std::uint8_t> rest = unread();
            // Where the search stands; when it breaks off, the first byte it needs to see again.
            std::size_t at = std::min(skip, rest.size());
            for (;;) {
                const auto found = std::search(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end(),
                                               capturePattern.begin(), capturePattern.end());
                if (found == rest.end()) {
                    // A pattern may straddle the next read.
                    at = std::max(at, rest.size() - std::min(rest.size(), ogg_layout::captureSize - 1));
                    break;
                }
                at = static_cast<std::size_t>(found - rest.begin());
                const Start start = judgeStart(start_ + at, serial, sequence);
                if (start == Start::page) {
                    return true;
                }
                // At the end of the file a page that runs past it is no page.
                if (start == Start::runsOn && !atEnd_) {
                    break;
                }
                ++at;
            }
            if (atEnd_) {
                return false;
            }
            advance(at);
            skip = 0;
            if (!readMore() && !atEnd_) {
                return false;
            }
        }
    }

    bool stopped() const { return stopped_; }
    int error() const { return error_; }

private:
    enum class Start { page, notPage, runsOn };

    // Whether the bytes at `at` in the buffer, which begin with the capture pattern, are a
    // whole page of the stream `serial` numbered above `sequence`: the cheap header fields
    // first, the checksum last.
    Start judgeStart(std::size_t at, std::uint32_t serial, std::uint32_t sequence) const {
        using namespace ogg_layout;
        const auto bytes = std::span<const std::uint8_t>(buffer_).subspan(at);
        if (bytes.size() < headerSize) {
            return Start::runsOn;
        }
        if (bytes[versionOffset] != 0 || field32(bytes, serialOffset) != serial ||
            field32(bytes, sequenceOffset) <= sequence) {
            return Start::notPage;
        }
        const std::optional<std::size_t> length = sums_.pageLength(buffer_, at);
        if (!length) {
            return Start::runsOn;
        }
        return sums_.pageCRC(buffer_, at, *length) == field32(bytes, crcOffset) ? Start::page : Start::notPage;
    }

    std::span<const std::uint8_t> unread() const { return std::span<const std::uint8_t>(buffer_).subspan(start_); }

    void advance(std::size_t count) {
        start_ += count;
        offset_ += count;
    }

    // Reads the next chunk after the bytes in hand; false at the end of the file, after a
    // failed read and when the caller asks to stop.
    bool readMore() {
        if (stopped_ || error_ != 0) {
            return false;
        }
        if (shouldStop_ && shouldStop_()) {
            stopped_ = true;
            return false;
        }
        // Bytes already passed are dropped only now, in one move per read rather than per page.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
        const std::size_t kept = buffer_.size();
        buffer_.resize(kept + cutFileReadChunkSize);
        for (;;) {
            const ssize_t count = ::pread(fd_, buffer_.data() + kept, cutFileReadChunkSize,
                                          static_cast<off_t>(offset_ + kept));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            buffer_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
            if (count < 0) {
                error_ = errno;
                return false;
            }
            if (keepSums_) {
                sums_.sum(buffer_);
            }
            atEnd_ = count == 0;
            return !atEnd_;
        }
    }

    int fd_;
    const std::function<bool()>& shouldStop_;
    OggBytes buffer_;
    // Where the unread bytes begin in the buffer, and their offset in the file.
    std::size_t start_ = 0;
    std::uint64_t offset_ = 0;
    bool atEnd_ = false;
    bool stopped_ = false;
    int error_ = 0;
    // Running sums of the buffer, kept only while searching past a break.
    OggWindowSums sums_;
    bool keepSums_ = false;
};

// The chain of pages read so far, and the page after which the file can end.
class PageChain {
public:
    struct Last {
        std::uint32_t serial = 0;
        std::uint32_t sequence = 0;
        bool endsStream = false;
    };
    struct End {
        OggPage page;
        std::uint64_t offset = 0;
    };

    // True when `page` carries the chain on: a first page opens the first stream, and
    // another one right after a stream's last page; inside a stream pages keep its serial and
    // count on by one.
    bool continuedBy(const OggPage& page) const {
        if (!last_ || last_->endsStream) {
            return page.isFirstPage() && !page.isContinued();
        }
        return !page.isFirstPage() && page.serial() == last_->serial && page.sequence() == last_->sequence + 1;
    }

    void add(OggPage page, std::uint64_t offset) {
        if (page.isFirstPage()) {
            inFirstStream_ = !last_;
            streamHasAudio_ = false;
        }
        last_ = Last{.serial = page.serial(), .sequence = page.sequence(), .endsStream = page.isLastPage()};
        // Header pages carry granule 0, audio pages the position after their audio.
        const std::uint64_t granule = page.granulePosition();
        const bool endsPacket = granule != ogg_layout::noGranule;
        streamHasAudio_ = streamHasAudio_ || (endsPacket && granule != 0);
        // A later stream with headers and no audio would end the file in a stream that plays
        // nothing; until its audio comes, the end of the stream before it stays the end.
        if ((endsPacket || page.isLastPage()) && (streamHasAudio_ || inFirstStream_)) {
            end_ = End{.page = std::move(page), .offset = offset};
        }
    }

    const std::optional<Last>& last() const { return last_; }
    const std::optional<End>& end() const { return end_; }

private:
    std::optional<Last> last_;
    std::optional<End> end_;
    bool inFirstStream_ = true;
    bool streamHasAudio_ = false;
};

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

std::variant<CutOggFileEnding, int> endCutOggFile(int fd, const std::function<bool()>& shouldStop) {
    using Outcome = CutOggFileEnding::Outcome;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    if (!isOwnFileWithOneName(status)) {
        return CutOggFileEnding{.outcome = Outcome::notRewritable};
    }
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);

    PageReader reader(fd, shouldStop);
    PageChain chain;
    for (;;) {
        PageReader::Read read = reader.next();
        if (reader.stopped()) {
            return CutOggFileEnding{.outcome = Outcome::stopped};
        }
        if (reader.error() != 0) {
            return reader.error();
        }
        if (read.page && chain.continuedBy(*read.page)) {
            chain.add(std::move(*read.page), read.offset);
            continue;
        }
        // Damage inside the file, not a cut at its end: cutting would lose what follows.
        const std::optional<PageChain::Last>& last = chain.last();
        const bool laterPageFollows =
            last && ((read.page && read.page->serial() == last->serial && read.page->sequence() > last->sequence) ||
                     reader.findsLaterPage(last->serial, last->sequence, !read.page));
        if (reader.stopped()) {
            return CutOggFileEnding{.outcome = Outcome::stopped};
        }
        if (laterPageFollows) {
            return CutOggFileEnding{.outcome = Outcome::damagedInside};
        }
        if (reader.error() != 0) {
            return reader.error();
        }
        break;
    }
    const std::optional<PageChain::End>& end = chain.end();
    if (!end) {
        return CutOggFileEnding{.outcome = Outcome::noWholePage};
    }

    // A stream's own last page stays as it is.
    const OggBytes ending = end->page.isLastPage() ? end->page.data() : oggPageEndingStream(end->page);
    const std::uint64_t endOffset = end->offset + ending.size();
    const bool rewritten = ending != end->page.data();
    if (!rewritten && endOffset == fileSize) {
        return CutOggFileEnding{.outcome = Outcome::unchanged};
    }
    if (rewritten) {
        if (const int error = writeAll(fd, ending, end->offset)) {
            return error;
        }
    }
    if (::ftruncate(fd, static_cast<off_t>(endOffset)) != 0 || ::fsync(fd) != 0) {
        return errno;
    }
    return CutOggFileEnding{.outcome = Outcome::ended, .droppedBytes = fileSize > endOffset ? fileSize - endOffset : 0};
}

}  // namespace tovalune
