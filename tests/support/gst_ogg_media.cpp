/*
 * Makes and measures Ogg test media by running GStreamer launch descriptions through runToEnd,
 * which plays a pipeline to end of stream with its file locations filled in. encodeOggTone writes
 * a generated tone to a temporary file and reads the bytes back. decodedSampleFrames decodes a
 * file to raw 16-bit stereo and derives the frame count from the size of the output.
 */
#include "support/gst_ogg_media.h"

#include <gst/gst.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/gst_handles.h"
#include "support/temp_dir.h"

namespace tovalune::test {
namespace {

using GstElementPtr = platform::gst::ElementPtr;
using GstBusPtr = platform::gst::BusPtr;
using GstMessagePtr = platform::gst::MessagePtr;

// Encoding or decoding a few seconds takes well under a second; this only stops a hang.
constexpr GstClockTime pipelineDeadline = 60 * GST_SECOND;

// Runs a launch description to its end. `source` and `sink`, when named in the description,
// get the given file locations.
bool runToEnd(const std::string& description, const std::filesystem::path& source,
              const std::filesystem::path& sink) {
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstElementPtr pipeline(gst_parse_launch(description.c_str(), &error));
    // A parse error reported through `error` is freed and turned into failure; the pipeline handle
    // releases whatever was returned.
    if (error != nullptr) {
        g_error_free(error);
        return false;
    }
    // Each name is looked up and set only when present, so the encode pipeline, which has no
    // element named source, ignores its empty source path.
    for (const auto& [name, location] : {std::pair{"source", source}, std::pair{"sink", sink}}) {
        if (GstElementPtr element{gst_bin_get_by_name(GST_BIN(pipeline.get()), name)}) {
            g_object_set(element.get(), "location", location.c_str(), nullptr);
        }
    }
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return false;
    }
    GstBusPtr bus(gst_element_get_bus(pipeline.get()));
    // Waits at most pipelineDeadline for end of stream or an error; a timeout gives null and so
    // counts as failure.
    GstMessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), pipelineDeadline, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // The pipeline is stopped on every path after start, so the sink has closed its file before a
    // caller reads it.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return message != nullptr && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
}

std::string encoderFor(OggStreamCodec codec) {
    return codec == OggStreamCodec::opus ? "opusenc" : "audioconvert ! vorbisenc";
}

std::string decoderFor(OggStreamCodec codec) {
    return codec == OggStreamCodec::opus ? "opusdec" : "vorbisdec";
}

}  // namespace

OggBytes encodeOggTone(OggStreamCodec codec, int buffers, int frequency) {
    const TempDir directory("tovalune-ogg-encode");
    const auto file = directory.file("tone.ogg");
    // 960 samples per buffer at 48000 Hz make each buffer 20 ms long, so 50 buffers give one
    // second, which is 48000 frames.
    const std::string description = "audiotestsrc num-buffers=" + std::to_string(buffers) +
                                    " samplesperbuffer=960 freq=" + std::to_string(frequency) +
                                    " ! audio/x-raw,rate=48000,channels=2 ! " + encoderFor(codec) +
                                    " ! oggmux ! filesink name=sink";
    if (!runToEnd(description, {}, file)) {
        return {};
    }
    std::ifstream stream(file, std::ios::binary);
    return OggBytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::optional<std::uint64_t> decodedSampleFrames(const std::filesystem::path& file, OggStreamCodec codec) {
    const TempDir directory("tovalune-ogg-decode");
    const auto raw = directory.file("decoded.raw");
    const std::string description = "filesrc name=source ! oggdemux ! " + decoderFor(codec) +
                                    " ! audioconvert ! audio/x-raw,format=S16LE,channels=2,rate=48000"
                                    " ! filesink name=sink";
    if (!runToEnd(description, file, raw)) {
        return std::nullopt;
    }
    // The caps force S16LE stereo at 48000 Hz, so e.g. a 192000-byte output is 48000 frames, one
    // second.
    constexpr std::uint64_t bytesPerFrame = 4;  // two 16-bit channels
    return std::filesystem::file_size(raw) / bytesPerFrame;
}

}  // namespace tovalune::test
