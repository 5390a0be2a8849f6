#pragma once

// The GStreamer decoder of captured batches: one fixed pipeline per capture format, fed
// from memory. Batches start mid-frame, so nothing relies on type-finding: the parsers
// resynchronise on the format's own frame or packet boundaries.
//
//   mp3   appsrc ! mpegaudioparse ! mpg123audiodec ! tail
//   aac   appsrc ! aacparse ! faad ! tail
//   ts    appsrc ! tsdemux, first audio pad ! aacparse ! faad (or mpegaudioparse ! mpg123audiodec) ! tail
//   mp4   appsrc ! qtdemux, first audio pad ! the same
//   opus  appsrc ! oggdemux, first Opus pad ! opusdec ! tail
//   ogg   appsrc ! oggdemux, first Vorbis pad ! vorbisdec ! tail
//   tail  audioconvert ! audioresample ! appsink (32-bit float, 16 kHz, mono)

#include <chrono>

#include "platform/media/audio_batch_decoder.h"

namespace tovalune::platform {

// A 6-second batch decodes in well under a second even in sanitizer builds, and the
// largest batch the capture keeps (8,000,000 bytes) in a few seconds; past this the
// pipeline is taken to be stuck and the batch is dropped, so the pump keeps its pace.
inline constexpr std::chrono::seconds kDecodeDeadline{30};

class GstAudioBatchDecoder final : public AudioBatchDecoder {
public:
    GstAudioBatchDecoder();

    AudioDecodeResult decode(std::span<const std::uint8_t> bytes, std::string_view extension,
                             const CancellationToken* cancellation = nullptr) override;
};

}  // namespace tovalune::platform
