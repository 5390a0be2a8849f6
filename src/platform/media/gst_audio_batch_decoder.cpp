#include "platform/media/gst_audio_batch_decoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "concurrency/cancellable_worker.h"
#include "platform/media/capture_format.h"
#include "platform/media/gst_handles.h"
#include "platform/media/pcm_buffer_assembler.h"

namespace tovalune::platform {
namespace {

using namespace std::chrono_literals;

// Parsers and demuxers see the batch as a stream arriving in pieces, as they would from
// the network; the pieces share the batch's one copy.
constexpr gsize kPushChunkBytes = 64 * 1024;
// How often a waiting decode looks at its cancellation.
constexpr std::chrono::milliseconds kBusPollInterval = 50ms;

constexpr const char* kConfigureFailure = "Could not configure the audio decoder";

enum class Codec { mp3, aac, opus, vorbis };

struct DecoderChain {
    const char* parser;  // null when the demuxer's packets go to the decoder as they are
    const char* decoder;
};

DecoderChain chainFor(Codec codec) {
    switch (codec) {
        case Codec::mp3:
            return {"mpegaudioparse", "mpg123audiodec"};
        case Codec::aac:
            return {"aacparse", "faad"};
        case Codec::opus:
            return {nullptr, "opusdec"};
        case Codec::vorbis:
            return {nullptr, "vorbisdec"};
    }
    return {nullptr, nullptr};
}

std::optional<Codec> codecOf(const GstCaps* caps) {
    if (caps == nullptr || gst_caps_get_size(caps) == 0) {
        return std::nullopt;
    }
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const std::string_view name = gst_structure_get_name(structure);
    if (name == "audio/mpeg") {
        int version = 0;
        if (!gst_structure_get_int(structure, "mpegversion", &version)) {
            return std::nullopt;
        }
        if (version == 1) {
            return Codec::mp3;
        }
        if (version == 2 || version == 4) {
            return Codec::aac;
        }
        return std::nullopt;
    }
    if (name == "audio/x-opus") {
        return Codec::opus;
    }
    if (name == "audio/x-vorbis") {
        return Codec::vorbis;
    }
    return std::nullopt;
}

// How one capture format is decoded.
struct FormatPlan {
    // What the bytes are, so that no type-finding is needed.
    const char* sourceCaps;
    // Null for elementary streams, which go straight into `codecs.front()`'s chain.
    const char* demuxer;
    // The codecs a demuxed audio track may have.
    std::vector<Codec> codecs;
    // Whether audio decoded before an error is kept, as a file reader keeps the frames it
    // read before a damaged one. The HLS formats fail as a whole, like a failed asset read.
    bool keepsAudioBeforeError;
    // Said when no track could be decoded; null for elementary streams.
    const char* noTrackDescription;
};

FormatPlan planFor(CaptureFormat format) {
    switch (format) {
        case CaptureFormat::mp3:
            return {"audio/mpeg, mpegversion=(int)1", nullptr, {Codec::mp3}, true, nullptr};
        case CaptureFormat::aac:
            return {"audio/mpeg, mpegversion=(int)4, stream-format=(string)adts", nullptr, {Codec::aac}, true,
                    nullptr};
        case CaptureFormat::ts:
            return {"video/mpegts, systemstream=(boolean)true, packetsize=(int)188", "tsdemux",
                    {Codec::aac, Codec::mp3}, false, "The HLS capture contains no audio track"};
        case CaptureFormat::mp4:
            return {"video/quicktime", "qtdemux", {Codec::aac, Codec::mp3}, false,
                    "The HLS capture contains no audio track"};
        case CaptureFormat::opus:
            return {"application/ogg", "oggdemux", {Codec::opus}, true, "The Ogg capture contains no Opus stream"};
        case CaptureFormat::ogg:
            return {"application/ogg", "oggdemux", {Codec::vorbis}, true, "The Ogg capture contains no Vorbis stream"};
    }
    return {};
}

std::string missingElementDescription(const char* factoryName) {
    return std::string("The GStreamer element ") + factoryName + " is not installed";
}

// State shared with the streaming threads of one decode.
class DecodeRun {
public:
    explicit DecodeRun(std::vector<Codec> codecs)
        : codecs_(std::move(codecs)),
          assembler_(kRecognitionSampleRate, kRecognitionChannelCount, kMaxDecodedBufferFrames) {}

    // Where decoder chains go, and what they feed; set before the pipeline starts.
    void attach(GstBin* bin, GstElement* tailEntry) {
        bin_ = bin;
        tailEntry_ = tailEntry;
    }

    // Builds `codec`'s chain in front of the tail; returns the chain's entry, or null with
    // `setupError` set. Called before the pipeline starts or from a demuxer's pad-added.
    GstElement* addChain(Codec codec) {
        const DecoderChain chain = chainFor(codec);
        gst::ElementPtr decoder = gst::makeElement(chain.decoder);
        if (!decoder) {
            recordSetupError(missingElementDescription(chain.decoder));
            return nullptr;
        }
        gst::ElementPtr parser;
        if (chain.parser != nullptr) {
            parser = gst::makeElement(chain.parser);
            if (!parser) {
                recordSetupError(missingElementDescription(chain.parser));
                return nullptr;
            }
        }
        gst_bin_add(bin_, decoder.get());
        if (parser) {
            gst_bin_add(bin_, parser.get());
        }
        const bool linked = gst_element_link(decoder.get(), tailEntry_) &&
                            (!parser || gst_element_link(parser.get(), decoder.get()));
        if (!linked) {
            recordSetupError(kConfigureFailure);
            return nullptr;
        }
        gst_element_sync_state_with_parent(decoder.get());
        if (parser) {
            gst_element_sync_state_with_parent(parser.get());
        }
        return parser ? parser.get() : decoder.get();
    }

    // A demuxer's new pad: the first one of an accepted codec is decoded, the rest ignored.
    void padAdded(GstPad* pad) {
        gst::CapsPtr caps(gst_pad_get_current_caps(pad));
        if (!caps) {
            caps.reset(gst_pad_query_caps(pad, nullptr));
        }
        const std::optional<Codec> codec = codecOf(caps.get());
        const bool isAudio = caps && gst_caps_get_size(caps.get()) > 0 &&
                             std::string_view(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)))
                                 .starts_with("audio/");
        {
            const std::lock_guard lock(mutex_);
            ++padCount_;
            if (audioTrackLinked_) {
                return;
            }
            if (!codec || std::find(codecs_.begin(), codecs_.end(), *codec) == codecs_.end()) {
                if (isAudio) {
                    unsupportedCodec_ = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
                }
                return;
            }
            audioTrackLinked_ = true;
        }
        GstElement* entry = addChain(*codec);
        if (entry == nullptr) {
            return;
        }
        gst::PadPtr sink(gst_element_get_static_pad(entry, "sink"));
        if (!sink || GST_PAD_LINK_FAILED(gst_pad_link(pad, sink.get()))) {
            recordSetupError(kConfigureFailure);
        }
    }

    void markStaticChain() {
        const std::lock_guard lock(mutex_);
        audioTrackLinked_ = true;
    }

    GstFlowReturn takeSample(GstAppSink* sink) {
        gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
        if (!sample) {
            return GST_FLOW_EOS;
        }
        gst::BufferMapping mapping(gst_sample_get_buffer(sample.get()));
        if (!mapping.isValid()) {
            return GST_FLOW_OK;
        }
        std::vector<float> samples(mapping.size() / sizeof(float));
        std::memcpy(samples.data(), mapping.data(), samples.size() * sizeof(float));
        const std::lock_guard lock(mutex_);
        receivedAudio_ = true;
        assembler_.append(samples);
        return GST_FLOW_OK;
    }

    // Read once the pipeline has stopped.
    bool audioTrackLinked() const { return locked(audioTrackLinked_); }
    int padCount() const { return locked(padCount_); }
    bool receivedAudio() const { return locked(receivedAudio_); }
    std::optional<std::string> unsupportedCodec() const { return locked(unsupportedCodec_); }
    std::optional<std::string> setupError() const { return locked(setupError_); }
    std::size_t frameCount() const {
        const std::lock_guard lock(mutex_);
        return assembler_.frameCount();
    }
    DecodedAudio takeAudio() {
        const std::lock_guard lock(mutex_);
        DecodedAudio audio;
        audio.duration = assembler_.durationSeconds();
        audio.buffers = assembler_.takeBuffers();
        return audio;
    }

private:
    template <class T>
    T locked(const T& value) const {
        const std::lock_guard lock(mutex_);
        return value;
    }

    void recordSetupError(std::string description) {
        const std::lock_guard lock(mutex_);
        if (!setupError_) {
            setupError_ = std::move(description);
        }
    }

    GstBin* bin_ = nullptr;
    GstElement* tailEntry_ = nullptr;
    const std::vector<Codec> codecs_;
    mutable std::mutex mutex_;
    PcmBufferAssembler assembler_;
    bool audioTrackLinked_ = false;
    int padCount_ = 0;
    bool receivedAudio_ = false;
    std::optional<std::string> unsupportedCodec_;
    std::optional<std::string> setupError_;
};

void onPadAdded(GstElement*, GstPad* pad, gpointer run) { static_cast<DecodeRun*>(run)->padAdded(pad); }

GstFlowReturn onNewSample(GstAppSink* sink, gpointer run) { return static_cast<DecodeRun*>(run)->takeSample(sink); }

std::string errorDescription(GstMessage* message) {
    GError* rawError = nullptr;
    gchar* rawDebug = nullptr;
    gst_message_parse_error(message, &rawError, &rawDebug);
    const gst::ErrorPtr error(rawError);
    const gst::StringPtr debug(rawDebug);
    return error && error->message != nullptr ? std::string(error->message) : std::string("Could not decode the audio");
}

// Pushes the whole batch, then the end of the stream.
bool pushBatch(GstAppSrc* source, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return gst_app_src_end_of_stream(source) == GST_FLOW_OK;
    }
    const gst::BufferPtr whole(gst_buffer_new_memdup(bytes.data(), bytes.size()));
    for (gsize offset = 0; offset < bytes.size(); offset += kPushChunkBytes) {
        const gsize size = std::min(kPushChunkBytes, bytes.size() - offset);
        GstBuffer* piece = gst_buffer_copy_region(whole.get(), GST_BUFFER_COPY_MEMORY, offset, size);
        // The source takes the piece; it refuses only once the pipeline has failed or stopped,
        // which the bus then tells.
        if (gst_app_src_push_buffer(source, piece) != GST_FLOW_OK) {
            return false;
        }
    }
    return gst_app_src_end_of_stream(source) == GST_FLOW_OK;
}

enum class WaitOutcome { endOfStream, error, cancelled, timedOut };

struct WaitResult {
    WaitOutcome outcome = WaitOutcome::error;
    std::string errorDescription;
};

// Whether everything pushed, the end of the stream included, has been through the
// pipeline: the source has sent its EOS and its streaming task has returned. Nothing runs
// asynchronously behind the source, so every element has handled the batch by then. This
// catches demuxers that swallow the end of a stream without a single track (tsdemux in
// push mode), after which no EOS or error would ever come.
bool sourceDrained(GstElement* source) {
    const gst::PadPtr pad(gst_element_get_static_pad(source, "src"));
    if (!pad || !GST_PAD_IS_EOS(pad.get())) {
        return false;
    }
    // The task holds the stream lock while it pushes; free now means the push returned.
    if (!GST_PAD_STREAM_TRYLOCK(pad.get())) {
        return false;
    }
    GST_PAD_STREAM_UNLOCK(pad.get());
    return true;
}

WaitResult waitForEnd(GstBus* bus, GstElement* source, const CancellationToken* cancellation) {
    const auto deadline = std::chrono::steady_clock::now() + kDecodeDeadline;
    while (true) {
        if (cancellation != nullptr && cancellation->isCancelled()) {
            return {WaitOutcome::cancelled, {}};
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return {WaitOutcome::timedOut, {}};
        }
        // Read before the bus is polled: an end message posted meanwhile is still seen.
        const bool drained = sourceDrained(source);
        const auto slice = drained ? std::chrono::nanoseconds::zero()
                                   : std::min<std::chrono::nanoseconds>(kBusPollInterval, deadline - now);
        const gst::MessagePtr message(gst_bus_timed_pop_filtered(
            bus, static_cast<GstClockTime>(slice.count()),
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (!message) {
            if (drained) {
                return {WaitOutcome::endOfStream, {}};
            }
            continue;
        }
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS) {
            return {WaitOutcome::endOfStream, {}};
        }
        return {WaitOutcome::error, errorDescription(message.get())};
    }
}

AudioDecodeError failure(std::string description) { return AudioDecodeError{std::move(description)}; }

// What a finished (stopped) run amounts to.
AudioDecodeResult outcomeOf(const FormatPlan& plan, const WaitResult& result, DecodeRun& run) {
    if (const std::optional<std::string> setupError = run.setupError()) {
        return failure(*setupError);
    }
    const auto noTrack = [&]() -> AudioDecodeResult {
        if (const std::optional<std::string> codec = run.unsupportedCodec()) {
            return failure("The capture's audio codec is not supported: " + *codec);
        }
        return failure(plan.noTrackDescription != nullptr ? plan.noTrackDescription : kConfigureFailure);
    };
    switch (result.outcome) {
        case WaitOutcome::cancelled:
            return failure("Decoding was cancelled");
        case WaitOutcome::timedOut:
            return failure("Decoding took longer than " + std::to_string(kDecodeDeadline.count()) + " seconds");
        case WaitOutcome::error:
            if (plan.keepsAudioBeforeError && run.frameCount() > 0) {
                return run.takeAudio();
            }
            // A demuxer whose tracks are all left unlinked stops with a bare flow error.
            if (!run.audioTrackLinked() && run.padCount() > 0) {
                return noTrack();
            }
            return failure(result.errorDescription);
        case WaitOutcome::endOfStream:
            break;
    }
    if (!run.audioTrackLinked()) {
        return noTrack();
    }
    if (!run.receivedAudio()) {
        return failure("The capture contains no decodable audio");
    }
    return run.takeAudio();
}

AudioDecodeResult decodeWith(const FormatPlan& plan, std::span<const std::uint8_t> bytes,
                             const CancellationToken* cancellation) {
    gst::ElementPtr source = gst::makeElement("appsrc");
    gst::ElementPtr convert = gst::makeElement("audioconvert");
    gst::ElementPtr resample = gst::makeElement("audioresample");
    gst::ElementPtr sink = gst::makeElement("appsink");
    gst::ElementPtr demuxer = plan.demuxer != nullptr ? gst::makeElement(plan.demuxer) : nullptr;
    for (const auto& [element, name] : {std::pair{&source, "appsrc"}, std::pair{&convert, "audioconvert"},
                                        std::pair{&resample, "audioresample"}, std::pair{&sink, "appsink"}}) {
        if (!*element) {
            return failure(missingElementDescription(name));
        }
    }
    if (plan.demuxer != nullptr && !demuxer) {
        return failure(missingElementDescription(plan.demuxer));
    }

    const gst::CapsPtr sourceCaps(gst_caps_from_string(plan.sourceCaps));
    g_object_set(source.get(), "caps", sourceCaps.get(), "format", GST_FORMAT_BYTES, "stream-type",
                 GST_APP_STREAM_TYPE_STREAM, "is-live", FALSE, "max-bytes", guint64{0}, nullptr);
    const gst::CapsPtr sinkCaps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout",
                                                    G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT,
                                                    kRecognitionSampleRate, "channels", G_TYPE_INT,
                                                    kRecognitionChannelCount, nullptr));
    g_object_set(sink.get(), "caps", sinkCaps.get(), "sync", FALSE, nullptr);

    // The run outlives the pipeline: streaming threads call into it until it has stopped.
    DecodeRun run(plan.codecs);
    gst::Pipeline pipeline;
    run.attach(pipeline.bin(), convert.get());
    gst_bin_add_many(pipeline.bin(), source.get(), convert.get(), resample.get(), sink.get(), nullptr);
    if (!gst_element_link_many(convert.get(), resample.get(), sink.get(), nullptr)) {
        return failure(kConfigureFailure);
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, &run, nullptr);

    if (demuxer) {
        gst_bin_add(pipeline.bin(), demuxer.get());
        if (!gst_element_link(source.get(), demuxer.get())) {
            return failure(kConfigureFailure);
        }
        g_signal_connect(demuxer.get(), "pad-added", G_CALLBACK(onPadAdded), &run);
    } else {
        GstElement* entry = run.addChain(plan.codecs.front());
        if (entry == nullptr || !gst_element_link(source.get(), entry)) {
            return failure(run.setupError().value_or(kConfigureFailure));
        }
        run.markStaticChain();
    }

    const gst::BusPtr bus(gst_element_get_bus(pipeline.element()));
    WaitResult result;
    if (gst_element_set_state(pipeline.element(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const gst::MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
        result = {WaitOutcome::error, message ? errorDescription(message.get()) : "Could not start the audio decoder"};
    } else {
        pushBatch(GST_APP_SRC(source.get()), bytes);
        result = waitForEnd(bus.get(), source.get(), cancellation);
    }
    pipeline.stop();
    return outcomeOf(plan, result, run);
}

}  // namespace

GstAudioBatchDecoder::GstAudioBatchDecoder() { gst_init(nullptr, nullptr); }

AudioDecodeResult GstAudioBatchDecoder::decode(std::span<const std::uint8_t> bytes, std::string_view extension,
                                               const CancellationToken* cancellation) {
    const std::optional<CaptureFormat> format = captureFormatForExtension(extension);
    if (!format) {
        return failure("Unsupported capture format ." + std::string(extension));
    }
    return decodeWith(planFor(*format), bytes, cancellation);
}

}  // namespace tovalune::platform
