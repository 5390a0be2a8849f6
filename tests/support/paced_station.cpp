/*
 * Builds a streaming loopback response that sends looped audio the way a live station does: first
 * a burst, then writes paced to the bit rate, with an optional one-time pause and optional ICY
 * metadata blocks. Each connection runs the lambda afresh with its own IcyWriter and counters. It
 * reports its audio byte count and bumps the connection count through the shared progress object.
 * A failed write or an interrupted sleep ends the stream.
 */
#include "support/paced_station.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "support/icy_stream.h"

namespace tovalune::test {
namespace {

// Ten writes a second, as a station's server sends.
constexpr int kWritesPerSecond = 10;

using Clock = std::chrono::steady_clock;

std::size_t bytesFor(std::chrono::milliseconds duration, std::size_t bytesPerSecond)
{
    // Gives the audio bytes in a duration at the given rate; for example, 250 ms at 16000 bytes
    // per second gives 4000.
    return static_cast<std::size_t>(duration.count()) * bytesPerSecond / 1000;
}

// The wire bytes for the next `audio` bytes: ICY blocks where the interval says.
class IcyWriter {
public:
    explicit IcyWriter(const PacedStationOptions& options) : options_(options) {}

    std::string feed(std::string_view audio)
    {
        if (options_.metaInterval == 0) {
            audioSent_ += audio.size();
            return std::string(audio);
        }
        std::string wire;
        while (!audio.empty()) {
            // Takes no more than the bytes left before the next block, so a block falls exactly
            // every metaInterval audio bytes even when a write straddles the boundary.
            const std::size_t take = std::min(audio.size(), options_.metaInterval - intoInterval_);
            wire.append(audio.substr(0, take));
            audio.remove_prefix(take);
            audioSent_ += take;
            intoInterval_ += take;
            if (intoInterval_ == options_.metaInterval) {
                intoInterval_ = 0;
                // The title number is the audio sent so far divided by the audio in titleEvery. At
                // 16000 bytes per second with 5000 ms, it goes up by one every 80000 bytes. The
                // divisor is at least 1, so a zero duration cannot divide by zero.
                const std::size_t titleBytes = std::max<std::size_t>(1, bytesFor(options_.titleEvery, options_.bytesPerSecond));
                wire += icyMetadataBlock(icyTitleText(options_.titlePrefix + " " + std::to_string(audioSent_ / titleBytes)));
            }
        }
        return wire;
    }

private:
    // Held by reference, so the options must outlive the writer; here both live within the same
    // stream call.
    const PacedStationOptions& options_;
    std::size_t audioSent_ = 0;
    std::size_t intoInterval_ = 0;
};

} // namespace

Response pacedStation(PacedStationOptions options, std::shared_ptr<PacedStationProgress> progress)
{
    if (options.audio.empty() || options.bytesPerSecond == 0)
        throw std::invalid_argument("a paced station needs audio and its bit rate");
    if (!progress)
        progress = std::make_shared<PacedStationProgress>();
    Response response = Response::stream([options, progress](Writer& writer) {
        ++progress->connections;
        progress->audioBytes = 0;
        IcyWriter icy(options);
        // About a tenth of a second of audio per write, and at least one byte, so that a rate
        // below ten still moves forward.
        const std::size_t writeBytes = std::max<std::size_t>(1, options.bytesPerSecond / kWritesPerSecond);
        const std::size_t burstBytes = bytesFor(options.burst, options.bytesPerSecond);
        const std::size_t pauseAt = bytesFor(options.pauseAfter, options.bytesPerSecond);
        const auto start = Clock::now();
        auto pausedFor = std::chrono::milliseconds(0);
        std::size_t sent = 0;
        std::size_t offset = 0;
        for (;;) {
            // A write stops at the end of the audio, so the next write starts again from offset 0.
            const std::size_t take = std::min(writeBytes, options.audio.size() - offset);
            if (!writer.write(icy.feed(std::string_view(options.audio).substr(offset, take))))
                return false;
            offset = (offset + take) % options.audio.size();
            const std::size_t before = sent;
            sent += take;
            progress->audioBytes = sent;
            // The pause happens once, on the write that first reaches pauseAt. Every later due
            // time is shifted by its length, so pacing does not rush to catch up.
            if (options.pauseFor.count() > 0 && before < pauseAt && sent >= pauseAt) {
                if (!writer.sleepFor(options.pauseFor))
                    return false;
                pausedFor = options.pauseFor;
            }
            // Writes within the burst go out back to back, with no sleep.
            if (sent <= burstBytes)
                continue;
            // Real time after the burst: audio byte n is due n / rate seconds in.
            const auto due = start + pausedFor +
                             std::chrono::milliseconds((sent - burstBytes) * 1000 / options.bytesPerSecond);
            // If writing fell behind, the wait is zero or negative and the next write goes out at
            // once.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            if (wait.count() > 0 && !writer.sleepFor(wait))
                return false;
        }
    });
    // With metadata, the reply uses an ICY status line and an icy-metaint header that gives the
    // block interval; otherwise the response's own defaults stand.
    if (options.metaInterval > 0) {
        response.statusLine = "ICY 200 OK";
        response.headers = {{"Content-Type", "audio/mpeg"}, {"icy-metaint", std::to_string(options.metaInterval)}};
    }
    return response;
}

} // namespace tovalune::test
