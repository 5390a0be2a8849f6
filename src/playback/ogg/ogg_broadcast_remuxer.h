#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "playback/ogg/ogg_bytes.h"
#include "playback/ogg/ogg_page.h"
#include "playback/ogg/ogg_page_parser.h"
#include "playback/ogg/ogg_remux_error.h"
#include "playback/ogg/ogg_stream_codec.h"

namespace tovalune {

// The result of one OggBroadcastRemuxer::process call.
struct OggRemuxUpdate {
    // Set in the call in which the selected stream's headers became complete.
    std::optional<OggStreamCodec> detectedCodec;
    // Finished pages to append to the output; empty unless an output is running.
    OggBytes output;
    // The output must be abandoned; a text to show or log.
    std::optional<std::string> failure;
};

// Turns the tapped bytes of one Ogg Opus or Ogg Vorbis station into a clean, self-contained
// Ogg file: header pages under a fresh serial, then the media pages of one selected logical
// stream, renumbered, re-serialled and on one continuous granule timeline. The stream may be
// joined anywhere, chained, or restarted by a reconnect. The newest page is held back so that
// it can be flagged as the last one. Not thread-safe: one owner, one thread at a time.
class OggBroadcastRemuxer {
public:
    using OggRemuxError = tovalune::OggRemuxError;

    // The output in progress.
    struct Recording {
        OggStreamCodec codec = OggStreamCodec::opus;
        std::vector<OggBytes> expectedHeaders;  // written at the start of the output
        std::uint32_t outputSerial = 0;
        std::uint32_t nextSequence = 0;
        bool awaitingHeaders = false;        // a new input stream's headers must match first
        bool awaitingCleanMediaPage = true;  // the next page written must not start mid-packet
        // Output granule = input granule - baseline + base.
        std::uint64_t inputGranuleBaseline = 0;
        std::uint64_t outputGranuleBase = 0;
        std::uint64_t lastOutputGranule = 0;
        std::optional<OggBytes> pendingPage;  // held back, already rewritten
        bool wroteMediaPage = false;
    };

    // A serial that is neither followed nor among this many streams is ignored.
    static constexpr std::size_t maxInputStreams = 8;
    // Bounds memory for a stream with broken lacing; real Opus and Vorbis packets are far smaller.
    static constexpr std::uint64_t maxPacketSize = 8'000'000;

    // Forgets the input, for the start of a new connection's bytes. A running output stays
    // and waits for the new stream's headers and a clean page, continuing its numbering.
    void reset();

    // Parses the next tapped bytes; while an output runs, returns its next pages.
    OggRemuxUpdate process(std::span<const std::uint8_t> bytes);

    // Starts an output for the expected codec; returns its header pages.
    OggRemuxResult startRecording(OggStreamCodec expectedCodec);
    // Ends the output (in every case); returns the held page flagged as the last one.
    OggRemuxResult stopRecording();

    std::optional<OggStreamCodec> selectedCodec() const { return selectedCodec_; }
    const std::vector<OggBytes>& selectedHeaders() const { return selectedHeaders_; }
    const std::optional<Recording>& recording() const { return recording_; }
    // Abandons the output without a final page (after a failure, or when its file is discarded).
    void clearRecording() { recording_.reset(); }

    // True when the packets begin with the codec's complete set of header packets.
    static bool headersComplete(std::span<const OggBytes> packets, OggStreamCodec codec);
    // The Opus pre-skip in samples (0 for Vorbis or without headers).
    static std::uint16_t preSkip(std::span<const OggBytes> headers, OggStreamCodec codec);
    // True when both header sets are complete and decode alike: same Opus identification
    // header; same Vorbis identification and setup headers (the comment may differ).
    static bool sameCodecConfiguration(std::span<const OggBytes> first, std::span<const OggBytes> second,
                                       OggStreamCodec codec);

private:
    // One logical stream of the input.
    struct InputStream {
        OggBytes currentPacket;  // kept only while the packet may become a header
        std::uint64_t currentPacketLength = 0;
        std::optional<OggStreamCodec> codec;
        std::vector<OggBytes> headers;  // at most as many as the codec needs
    };

    struct PageOutcome {
        std::optional<OggStreamCodec> detectedCodec;
        std::optional<std::string_view> failure;
    };

    PageOutcome handlePage(const OggPage& page, OggBytes& output);
    PageOutcome handleAdmittedPage(const OggPage& page, OggBytes& output);
    std::optional<std::string_view> collectPackets(const OggPage& page, InputStream& stream);
    void completePacket(const OggPage& page, InputStream& stream, OggBytes packet);
    std::optional<std::string_view> adoptHeaders(const InputStream& stream, PageOutcome& outcome);
    std::optional<std::string_view> writeMediaPage(const OggPage& page, OggBytes& output);
    void select(std::uint32_t serial);
    void rearmRecording();

    OggPageParser parser_;
    std::unordered_map<std::uint32_t, InputStream> inputStreams_;
    std::optional<std::uint32_t> selectedSerial_;
    std::optional<OggStreamCodec> selectedCodec_;
    std::vector<OggBytes> selectedHeaders_;
    std::uint64_t latestInputGranule_ = 0;  // newest media page of the selected stream
    std::optional<Recording> recording_;
};

}  // namespace tovalune
