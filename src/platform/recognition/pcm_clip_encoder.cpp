/*
 * Encodes each clip in a freshly parsed GStreamer pipeline. The whole PCM goes into the source as
 * one buffer, followed by end-of-stream. The bus is then polled for errors and the sink for output
 * in 50 ms slices until end-of-stream or the deadline, and the output pieces are concatenated.
 * Owning wrappers release every GStreamer object on each return path, after the pipeline has been
 * brought to the NULL state, and GStreamer is initialised once per process.
 */
#include "platform/recognition/pcm_clip_encoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <memory>
#include <mutex>

namespace tovalune::platform {
namespace {

using namespace std::chrono_literals;

// How long one look for encoded output or a pipeline error waits.
constexpr GstClockTime kPullSlice = 50 * GST_MSECOND;

// Turns a C release function into a stateless unique_ptr deleter.
template <auto Release>
struct Releaser {
    template <class T>
    void operator()(T* handle) const {
        Release(handle);
    }
};

using ObjectPtr = std::unique_ptr<GstElement, Releaser<gst_object_unref>>;
using BusPtr = std::unique_ptr<GstBus, Releaser<gst_object_unref>>;
using SamplePtr = std::unique_ptr<GstSample, Releaser<gst_sample_unref>>;
using MessagePtr = std::unique_ptr<GstMessage, Releaser<gst_message_unref>>;
using ErrorPtr = std::unique_ptr<GError, Releaser<g_error_free>>;

// Brought to the NULL state, which joins its streaming threads, before it is released.
class RunningPipeline {
public:
    explicit RunningPipeline(GstElement* pipeline) : pipeline_(pipeline) {}
    // GStreamer expects an element to be in the NULL state before its last reference goes; the
    // member releases it after this body.
    ~RunningPipeline() {
        if (pipeline_) {
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        }
    }
    RunningPipeline(const RunningPipeline&) = delete;
    RunningPipeline& operator=(const RunningPipeline&) = delete;

    GstElement* get() const { return pipeline_.get(); }
    // gst_bin_get_by_name returns a new reference, hence the owning pointer; it is null when no
    // element has that name.
    ObjectPtr child(const char* name) const { return ObjectPtr(gst_bin_get_by_name(GST_BIN(pipeline_.get()), name)); }

private:
    ObjectPtr pipeline_;
};

std::string pipelineDescription(const PcmBuffer& clip, ClipEncoding encoding) {
    // The caps come from the clip, and audioconvert turns the float samples into a format the
    // encoder takes.
    const std::string source = "appsrc name=source format=time caps=audio/x-raw,format=F32LE,layout=interleaved,rate=" +
                               std::to_string(clip.sampleRate) + ",channels=" + std::to_string(clip.channelCount);
    const std::string sink = "appsink name=sink sync=false";
    switch (encoding) {
        case ClipEncoding::oggOpus:
            return source + " ! audioconvert ! opusenc bitrate=" + std::to_string(kClipOpusBitrate) + " ! oggmux ! " +
                   sink;
        case ClipEncoding::flac:
            return source + " ! audioconvert ! flacenc ! " + sink;
    }
    return {};
}

void ensureGStreamer() {
    static std::once_flag once;
    // call_once turns concurrent first calls from different threads into a single initialisation.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string errorText(GstMessage* message) {
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    const ErrorPtr error(raw);
    return error && error->message != nullptr ? error->message : "the encoder failed";
}

ClipEncodeError failure(const std::string& why) { return ClipEncodeError{"Could not encode the clip: " + why}; }

}  // namespace

std::string_view clipEncodingName(ClipEncoding encoding) {
    switch (encoding) {
        case ClipEncoding::oggOpus:
            return "Ogg Opus";
        case ClipEncoding::flac:
            return "FLAC";
    }
    return {};
}

ClipEncodeResult encodeClip(const PcmBuffer& clip, ClipEncoding encoding) {
    // An empty clip, or a zero rate or channel count, fails at once instead of running the
    // pipeline.
    if (clip.frameCount() == 0 || clip.sampleRate <= 0 || clip.channelCount <= 0) {
        return failure("no audio");
    }
    ensureGStreamer();
    GError* rawError = nullptr;
    GstElement* parsed = gst_parse_launch(pipelineDescription(clip, encoding).c_str(), &rawError);
    const ErrorPtr parseError(rawError);
    if (parsed == nullptr) {
        return failure(parseError && parseError->message != nullptr ? parseError->message : "no pipeline");
    }
    // gst_parse_launch returns a floating reference, and ref_sink makes it owned by the wrapper.
    const RunningPipeline pipeline(GST_ELEMENT(gst_object_ref_sink(parsed)));
    if (parseError) {
        // A missing element still gives a pipeline, with a hole where the element should be.
        return failure(parseError->message != nullptr ? parseError->message : "incomplete pipeline");
    }
    const ObjectPtr source = pipeline.child("source");
    const ObjectPtr sink = pipeline.child("sink");
    const BusPtr bus(gst_element_get_bus(pipeline.get()));
    // Both named elements and the bus must exist before the pipeline is set to playing.
    if (!source || !sink || !bus || gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return failure("the pipeline did not start");
    }

    const gsize byteCount = clip.samples.size() * sizeof(float);
    // The samples are copied, and push_buffer takes ownership of the buffer, so nothing is
    // released here even when the push fails.
    GstBuffer* buffer = gst_buffer_new_memdup(clip.samples.data(), byteCount);
    GST_BUFFER_PTS(buffer) = 0;
    // Example: 80,000 frames at 16 kHz give a duration of 5 s.
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(clip.frameCount(), GST_SECOND, clip.sampleRate);
    auto* appSource = GST_APP_SRC(source.get());
    // End-of-stream right after the one buffer makes it the whole stream, which lets the encoder
    // flush and the sink see end-of-stream.
    if (gst_app_src_push_buffer(appSource, buffer) != GST_FLOW_OK || gst_app_src_end_of_stream(appSource) != GST_FLOW_OK) {
        return failure("the pipeline refused the audio");
    }

    auto* appSink = GST_APP_SINK(sink.get());
    EncodedClip encoded;
    const auto deadline = std::chrono::steady_clock::now() + kClipEncodeDeadline;
    while (true) {
        // Errors are checked first in each round, so a failed pipeline is reported instead of
        // waiting out the deadline.
        if (const MessagePtr error{gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)}) {
            return failure(errorText(error.get()));
        }
        if (const SamplePtr sample{gst_app_sink_try_pull_sample(appSink, kPullSlice)}) {
            GstBuffer* output = gst_sample_get_buffer(sample.get());
            GstMapInfo map{};
            if (output != nullptr && gst_buffer_map(output, &map, GST_MAP_READ)) {
                encoded.bytes.insert(encoded.bytes.end(), map.data, map.data + map.size);
                gst_buffer_unmap(output, &map);
            }
            continue;
        }
        // True only once end-of-stream has arrived and no sample is left, so all output has been
        // taken.
        if (gst_app_sink_is_eos(appSink)) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return failure("the encoder took too long");
        }
    }
    if (encoded.bytes.empty()) {
        return failure("the encoder produced nothing");
    }
    // The MIME type and file name label the upload's file part.
    switch (encoding) {
        case ClipEncoding::oggOpus:
            encoded.mimeType = "audio/ogg";
            encoded.fileName = "clip.ogg";
            break;
        case ClipEncoding::flac:
            encoded.mimeType = "audio/flac";
            encoded.fileName = "clip.flac";
            break;
    }
    return encoded;
}

}  // namespace tovalune::platform
