/*
 * Turns an Ogg broadcast, possibly a chain of streams, into one recordable Ogg stream. process
 * feeds bytes to the page parser, and each page's packets are collected per input serial until its
 * first packets are recognised as Opus or Vorbis headers. One serial is selected, and a later
 * stream whose headers start on a first page of another serial takes over. While recording, the
 * selected stream's media pages are copied with a random output serial, their own sequence numbers
 * and granules shifted to continue across chained streams. Each page is held back one step so
 * stopRecording can mark the last one as ending the stream.
 */
#include "playback/ogg/ogg_broadcast_remuxer.h"

#include <numeric>
#include <random>
#include <utility>

#include "playback/ogg/ogg_byte_order.h"
#include "playback/ogg/ogg_page_writer.h"

namespace tovalune {
namespace {

using namespace ogg_layout;

// The largest granule an output page can carry; all bits set would mean "no packet ends here".
constexpr std::uint64_t maxOutputGranule = noGranule - 1;
// Both stream boundary bits; output media pages have them cleared, and only stopRecording sets the
// last-page bit.
constexpr std::uint8_t streamBoundaryFlags = firstPageFlag | lastPageFlag;

// Offset of the pre-skip field in the Opus identification header.
constexpr std::size_t opusPreSkipOffset = 10;

// Positions from `baseline` on are counted from `base`, e.g. granule 96960, baseline 96000 and
// base 312 give 1272; a granule below the baseline is taken whole, and a sum past maxOutputGranule
// is clamped to it rather than wrapping.
std::uint64_t shiftedGranule(std::uint64_t granule, std::uint64_t baseline, std::uint64_t base) {
    const std::uint64_t reduced = granule >= baseline ? granule - baseline : granule;
    return reduced > maxOutputGranule - base ? maxOutputGranule : reduced + base;
}

// A copy of an input page as a page of the output stream; none when the copy is not a
// complete page.
std::optional<OggBytes> rewrittenPage(const OggPage& page, std::uint8_t headerType, std::uint64_t granule,
                                      std::uint32_t serial, std::uint32_t sequence) {
    // Only header fields are patched, so body and lacing stay those of the input page; the
    // checksum is recomputed after them, which is why the parse below can skip it.
    OggBytes bytes = page.data();
    bytes[headerTypeOffset] = headerType;
    ogg_byte_order::writeLittleEndian(bytes, granuleOffset, 8, granule);
    ogg_byte_order::writeLittleEndian(bytes, serialOffset, 4, serial);
    ogg_byte_order::writeLittleEndian(bytes, sequenceOffset, 4, sequence);
    storeOggPageCRC(bytes);
    if (!OggPage::fromBytes(bytes, OggCrcCheck::skip)) {
        return std::nullopt;
    }
    return bytes;
}

// A fresh output serial for each recording, drawn from std::random_device.
std::uint32_t randomSerial() {
    std::random_device device;
    return std::uniform_int_distribution<std::uint32_t>{}(device);
}

// Packet bytes are kept while the codec is unknown, so it can be detected, and until every header
// packet is in; later packets are only measured.
bool keepsPacketBytes(const std::optional<OggStreamCodec>& codec, std::size_t headerCount) {
    return !codec || headerCount < oggHeaderPacketCount(*codec);
}

}  // namespace

void OggBroadcastRemuxer::reset() {
    parser_ = OggPageParser{};
    inputStreams_.clear();
    selectedSerial_.reset();
    selectedCodec_.reset();
    selectedHeaders_.clear();
    latestInputGranule_ = 0;
    // The recording itself survives the reset: it is rearmed and waits for headers matching those
    // it began with.
    rearmRecording();
}

OggRemuxUpdate OggBroadcastRemuxer::process(std::span<const std::uint8_t> bytes) {
    OggParseResult parsed = parser_.append(bytes);
    OggRemuxUpdate update;
    // While recording, damage fails the update at once and the pages parsed in this same call are
    // not handled; outside a recording damaged bytes are tolerated.
    if (parsed.discardedDamagedBytes && recording_) {
        update.failure = std::string(ogg_remux_failure::damagedPage);
        return update;
    }
    for (const OggPage& page : parsed.pages) {
        const PageOutcome outcome = handlePage(page, update.output);
        if (outcome.detectedCodec && !update.detectedCodec) {
            update.detectedCodec = outcome.detectedCodec;
        }
        // Pages after a failure are dropped, but output already written by earlier pages of this
        // call stays in the update.
        if (outcome.failure) {
            update.failure = std::string(*outcome.failure);
            break;
        }
    }
    return update;
}

OggBroadcastRemuxer::PageOutcome OggBroadcastRemuxer::handlePage(const OggPage& page, OggBytes& output) {
    const std::uint32_t serial = page.serial();
    // A new serial is ignored once maxInputStreams are tracked, unless it is the selected one;
    // known serials always pass.
    if (!inputStreams_.contains(serial) && inputStreams_.size() >= maxInputStreams && selectedSerial_ != serial) {
        return {};
    }
    PageOutcome outcome = handleAdmittedPage(page, output);
    // A stream that sent its last page sends no more. Forgetting it keeps room for the next
    // chained stream: a server may chain a new one for every song.
    if (page.isLastPage()) {
        inputStreams_.erase(serial);
    }
    return outcome;
}

OggBroadcastRemuxer::PageOutcome OggBroadcastRemuxer::handleAdmittedPage(const OggPage& page, OggBytes& output) {
    const std::uint32_t serial = page.serial();
    InputStream& stream = inputStreams_[serial];
    // A page that does not continue a packet means any partial packet of this stream can no longer
    // be finished.
    if (!page.isContinued()) {
        stream.currentPacket.clear();
        stream.currentPacketLength = 0;
    }
    // Taken before this page's packets are collected, so the page that completes the headers is
    // not also copied as audio.
    const bool headersWereComplete =
        selectedSerial_ == serial && stream.codec && headersComplete(stream.headers, *stream.codec);

    // May forget the stream, so `stream` is not used after a stop.
    if (const auto stop = collectPackets(page, stream)) {
        return recording_ ? PageOutcome{.detectedCodec = std::nullopt, .failure = stop} : PageOutcome{};
    }
    if (selectedSerial_ != serial) {
        return {};
    }
    PageOutcome outcome;
    outcome.failure = adoptHeaders(stream, outcome);
    if (outcome.failure || !headersWereComplete) {
        return outcome;
    }
    outcome.failure = writeMediaPage(page, output);
    return outcome;
}

std::optional<std::string_view> OggBroadcastRemuxer::collectPackets(const OggPage& page, InputStream& stream) {
    const auto lacing = page.lacingValues();
    const auto body = page.body();
    // The page type guarantees this; the segments are checked against the body anyway before
    // any is read, since the bytes come from a remote stream.
    if (std::accumulate(lacing.begin(), lacing.end(), std::uint64_t{0}) != body.size()) {
        return ogg_remux_failure::invalidPageLayout;
    }
    std::size_t offset = 0;
    for (const std::uint8_t segmentLength : lacing) {
        // The running length counts the bytes that are not kept too, so oversized audio packets
        // are caught as well.
        if (stream.currentPacketLength + segmentLength > maxPacketSize) {
            inputStreams_.erase(page.serial());
            return ogg_remux_failure::packetTooLarge;
        }
        // Audio packets are only counted: their bytes are never looked at.
        if (keepsPacketBytes(stream.codec, stream.headers.size())) {
            const auto segment = body.subspan(offset, segmentLength);
            stream.currentPacket.insert(stream.currentPacket.end(), segment.begin(), segment.end());
        }
        stream.currentPacketLength += segmentLength;
        offset += segmentLength;
        // A lacing value below 255 ends a packet: 255, 255, 10 make one 520-byte packet, while a
        // trailing 255 carries it on to the next page.
        if (segmentLength < maxLacingValue) {
            OggBytes packet = std::exchange(stream.currentPacket, {});
            stream.currentPacketLength = 0;
            completePacket(page, stream, std::move(packet));
        }
    }
    return std::nullopt;
}

void OggBroadcastRemuxer::completePacket(const OggPage& page, InputStream& stream, OggBytes packet) {
    if (stream.codec) {
        if (stream.headers.size() < oggHeaderPacketCount(*stream.codec)) {
            stream.headers.push_back(std::move(packet));
        }
        return;
    }
    // Until a packet is recognised, each completed packet is tried in turn as the stream's first
    // header.
    stream.codec = detectOggCodec(packet);
    if (!stream.codec) {
        return;
    }
    stream.headers = {std::move(packet)};
    // The first recognised stream is selected; later, a first page of another serial takes over,
    // as when a server chains a new stream.
    if (!selectedSerial_ || (page.isFirstPage() && *selectedSerial_ != page.serial())) {
        select(page.serial());
    }
}

std::optional<std::string_view> OggBroadcastRemuxer::adoptHeaders(const InputStream& stream, PageOutcome& outcome) {
    if (!stream.codec || !headersComplete(stream.headers, *stream.codec)) {
        return std::nullopt;
    }
    if (!selectedCodec_) {
        selectedCodec_ = stream.codec;
        selectedHeaders_ = stream.headers;
        outcome.detectedCodec = stream.codec;
    }
    if (!recording_ || !recording_->awaitingHeaders) {
        return std::nullopt;
    }
    Recording& recording = *recording_;
    // A chained stream must match the recording's codec and configuration, or the recording fails
    // rather than mixing formats.
    if (*stream.codec != recording.codec ||
        !sameCodecConfiguration(recording.expectedHeaders, stream.headers, *stream.codec)) {
        return ogg_remux_failure::codecConfigurationChanged;
    }
    selectedCodec_ = stream.codec;
    selectedHeaders_ = stream.headers;
    recording.awaitingHeaders = false;
    // The new stream's first usable media page sets its own baselines, so output granules resume
    // from lastOutputGranule.
    recording.awaitingCleanMediaPage = true;
    recording.inputGranuleBaseline = latestInputGranule_;
    recording.outputGranuleBase = recording.lastOutputGranule;
    return std::nullopt;
}

std::optional<std::string_view> OggBroadcastRemuxer::writeMediaPage(const OggPage& page, OggBytes& output) {
    // Input positions are tracked even when not recording, so startRecording can take the current
    // one as its baseline.
    const std::uint64_t previousGranule = latestInputGranule_;
    const std::uint64_t granule = page.granulePosition();
    if (granule != noGranule) {
        latestInputGranule_ = granule;
    }
    if (!recording_ || recording_->awaitingHeaders) {
        return std::nullopt;
    }
    Recording& recording = *recording_;
    const bool clean = recording.awaitingCleanMediaPage;
    // On a clean page the mapping restarts: the input position before this page maps to the last
    // output position, e.g. previous 96000, page 96960, last output 312 gives 1272.
    const std::uint64_t baseline = clean ? previousGranule : recording.inputGranuleBaseline;
    const std::uint64_t base = clean ? recording.lastOutputGranule : recording.outputGranuleBase;
    if (clean && page.isContinued()) {
        // It begins with the tail of a packet the output does not have.
        return std::nullopt;
    }
    const std::uint64_t outputGranule = granule == noGranule ? noGranule : shiftedGranule(granule, baseline, base);
    auto rewritten = rewrittenPage(page, static_cast<std::uint8_t>(page.headerType() & ~streamBoundaryFlags),
                                   outputGranule, recording.outputSerial, recording.nextSequence);
    if (!rewritten) {
        return ogg_remux_failure::pageNotFinalized;
    }
    // The previous page is released only now, so the page just rewritten stays held for
    // stopRecording to mark as the last.
    if (recording.pendingPage) {
        output.insert(output.end(), recording.pendingPage->begin(), recording.pendingPage->end());
    }
    recording.pendingPage = std::move(*rewritten);
    ++recording.nextSequence;
    recording.awaitingCleanMediaPage = false;
    recording.inputGranuleBaseline = baseline;
    recording.outputGranuleBase = base;
    if (outputGranule != noGranule) {
        recording.lastOutputGranule = outputGranule;
    }
    recording.wroteMediaPage = true;
    return std::nullopt;
}

void OggBroadcastRemuxer::select(std::uint32_t serial) {
    selectedSerial_ = serial;
    selectedCodec_.reset();
    selectedHeaders_.clear();
    latestInputGranule_ = 0;
    rearmRecording();
}

void OggBroadcastRemuxer::rearmRecording() {
    if (!recording_) {
        return;
    }
    recording_->awaitingHeaders = true;
    recording_->awaitingCleanMediaPage = true;
    recording_->inputGranuleBaseline = 0;
    recording_->outputGranuleBase = recording_->lastOutputGranule;
}

OggRemuxResult OggBroadcastRemuxer::startRecording(OggStreamCodec expectedCodec) {
    if (recording_) {
        return OggRemuxError::alreadyRecording;
    }
    // Recording needs the selected stream's complete headers for the codec the caller expects.
    if (selectedCodec_ != expectedCodec || !headersComplete(selectedHeaders_, expectedCodec)) {
        return OggRemuxError::headersUnavailable;
    }
    Recording recording;
    recording.codec = expectedCodec;
    recording.expectedHeaders = selectedHeaders_;
    recording.outputSerial = randomSerial();
    OggBytes headerPages;
    std::uint32_t sequence = 0;
    for (std::size_t index = 0; index < selectedHeaders_.size(); ++index) {
        for (const OggPage& page :
             oggPagesForPacket(selectedHeaders_[index], recording.outputSerial, sequence, index == 0)) {
            headerPages.insert(headerPages.end(), page.data().begin(), page.data().end());
        }
    }
    recording.nextSequence = sequence;
    recording.inputGranuleBaseline = latestInputGranule_;
    // Opus granules include the pre-skip samples a decoder drops, so output positions start at the
    // pre-skip read from the identification header; Vorbis starts at 0.
    recording.outputGranuleBase = preSkip(selectedHeaders_, expectedCodec);
    recording.lastOutputGranule = recording.outputGranuleBase;
    recording_ = std::move(recording);
    return headerPages;
}

OggRemuxResult OggBroadcastRemuxer::stopRecording() {
    if (!recording_) {
        return OggRemuxError::notRecording;
    }
    Recording recording = std::move(*recording_);
    recording_.reset();
    if (!recording.pendingPage || !recording.wroteMediaPage) {
        return OggRemuxError::noCompleteAudio;
    }
    // The held page already carries the output serial, its sequence number and its granule.
    OggBytes page = std::move(*recording.pendingPage);
    // First-page bit cleared, last-page bit set; the header byte changed, so the checksum is
    // stored again.
    page[headerTypeOffset] = static_cast<std::uint8_t>((page[headerTypeOffset] & ~streamBoundaryFlags) | lastPageFlag);
    storeOggPageCRC(page);
    return page;
}

bool OggBroadcastRemuxer::headersComplete(std::span<const OggBytes> packets, OggStreamCodec codec) {
    switch (codec) {
    case OggStreamCodec::opus:
        // Opus needs an identification and a comment header, Vorbis also a setup header; each is
        // checked for its type, and extra packets are ignored.
        return packets.size() >= 2 && isOpusIdentificationHeader(packets[0]) && isOpusCommentHeader(packets[1]);
    case OggStreamCodec::vorbis:
        return packets.size() >= 3 && isVorbisHeader(packets[0], vorbis_header::identification) &&
               isVorbisHeader(packets[1], vorbis_header::comment) && isVorbisHeader(packets[2], vorbis_header::setup);
    }
    return false;
}

std::uint16_t OggBroadcastRemuxer::preSkip(std::span<const OggBytes> headers, OggStreamCodec codec) {
    // The pre-skip is a 16-bit little-endian field; 0 for Vorbis or for a header too short to hold
    // it.
    if (codec != OggStreamCodec::opus || headers.empty() || headers[0].size() < opusPreSkipOffset + 2) {
        return 0;
    }
    return static_cast<std::uint16_t>(ogg_byte_order::readLittleEndian(headers[0], opusPreSkipOffset, 2));
}

bool OggBroadcastRemuxer::sameCodecConfiguration(std::span<const OggBytes> first, std::span<const OggBytes> second,
                                                 OggStreamCodec codec) {
    // Identification headers must be byte-for-byte equal; for Opus that is all, as its second
    // header is the comment.
    if (!headersComplete(first, codec) || !headersComplete(second, codec) || first[0] != second[0]) {
        return false;
    }
    // The Vorbis comment header may change between chained songs; the setup header may not.
    return codec == OggStreamCodec::opus || first[2] == second[2];
}

}  // namespace tovalune
