#include "platform/media/gst_audio_file_probe.h"

#include <gst/app/gstappsink.h>
#include <gst/pbutils/pbutils.h>

#include <atomic>
#include <memory>
#include <string_view>

#include "platform/media/gst_handles.h"

namespace tovalune::platform {

namespace {

struct DiscovererUnref {
    void operator()(GstDiscoverer* discoverer) const { g_object_unref(discoverer); }
};
struct InfoUnref {
    void operator()(GstDiscovererInfo* info) const { gst_discoverer_info_unref(info); }
};
struct StreamListFree {
    void operator()(GList* list) const { gst_discoverer_stream_info_list_free(list); }
};

// How often the decoding check looks at the bus between waits for samples.
constexpr std::chrono::milliseconds decodePollInterval{50};

// Only the stream itself failing says the file holds no audio; a read error, a missing
// decoder or a failed negotiation says nothing about what is in it.
bool saysTheFileHoldsNoAudio(const GError& error)
{
    return error.domain == GST_STREAM_ERROR &&
           (error.code == GST_STREAM_ERROR_TYPE_NOT_FOUND || error.code == GST_STREAM_ERROR_WRONG_TYPE ||
            error.code == GST_STREAM_ERROR_DECODE || error.code == GST_STREAM_ERROR_DEMUX ||
            error.code == GST_STREAM_ERROR_FORMAT);
}

// What decodebin has shown of the file so far; written by its streaming thread.
struct DecodedStreams {
    // audioconvert's sink pad: the first decoded audio stream is linked to it.
    gst::PadPtr audioEntry;
    std::atomic<bool> audioLinked{false};
    // decodebin has shown every stream it found.
    std::atomic<bool> allShown{false};
};

bool hasAudioCaps(GstPad* pad)
{
    gst::CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    return caps && gst_caps_get_size(caps.get()) > 0 &&
           std::string_view(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0))).starts_with("audio/");
}

void onDecodedPadAdded(GstElement* /*decoder*/, GstPad* pad, gpointer data)
{
    auto& streams = *static_cast<DecodedStreams*>(data);
    if (streams.audioLinked.load() || !hasAudioCaps(pad))
        return;
    // A stream of audio that is not decoded (no decoder installed) does not link.
    if (GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, streams.audioEntry.get())))
        streams.audioLinked.store(true);
}

void onNoMoreDecodedPads(GstElement* /*decoder*/, gpointer data)
{
    static_cast<DecodedStreams*>(data)->allShown.store(true);
}

}  // namespace

AudioDecoding decodeFirstAudio(const std::filesystem::path& file, std::chrono::milliseconds timeout,
                               const std::function<bool()>& shouldStop)
{
    gst_init(nullptr, nullptr);
    // Outlives the pipeline: decodebin's streaming thread reports to it until the pipeline stops.
    DecodedStreams streams;
    GError* rawError = nullptr;
    GstElement* parsed = gst_parse_launch("filesrc name=source ! decodebin name=decoder "
                                          "audioconvert name=convert ! appsink name=sink sync=false max-buffers=1",
                                          &rawError);
    gst::ElementPtr pipeline(parsed != nullptr ? GST_ELEMENT(gst_object_ref_sink(parsed)) : nullptr);
    gst::ErrorPtr error(rawError);
    if (!pipeline || error)
        return AudioDecoding::unknown;
    const gst::ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
    const gst::ElementPtr decoder(gst_bin_get_by_name(GST_BIN(pipeline.get()), "decoder"));
    const gst::ElementPtr convert(gst_bin_get_by_name(GST_BIN(pipeline.get()), "convert"));
    const gst::ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    if (!source || !decoder || !convert || !sink)
        return AudioDecoding::unknown;
    streams.audioEntry.reset(gst_element_get_static_pad(convert.get(), "sink"));
    if (!streams.audioEntry)
        return AudioDecoding::unknown;
    g_signal_connect(decoder.get(), "pad-added", G_CALLBACK(onDecodedPadAdded), &streams);
    g_signal_connect(decoder.get(), "no-more-pads", G_CALLBACK(onNoMoreDecodedPads), &streams);
    g_object_set(source.get(), "location", file.c_str(), nullptr);
    const gst::BusPtr bus(gst_element_get_bus(pipeline.get()));
    const auto stopped = [&pipeline](AudioDecoding answer) {
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return answer;
    };
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return stopped(AudioDecoding::unknown);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (shouldStop && shouldStop())
            return stopped(AudioDecoding::unknown);
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(decodePollInterval).count();
        const gst::SamplePtr sample(gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), wait));
        if (sample) {
            GstBuffer* buffer = gst_sample_get_buffer(sample.get());
            if (buffer != nullptr && gst_buffer_get_size(buffer) > 0)
                return stopped(AudioDecoding::decodes);
            continue;
        }
        if (gst_app_sink_is_eos(GST_APP_SINK(sink.get())))
            return stopped(AudioDecoding::nothingDecodes);
        const gst::MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
        if (message) {
            GError* raw = nullptr;
            gst_message_parse_error(message.get(), &raw, nullptr);
            const gst::ErrorPtr failure(raw);
            return stopped(failure && saysTheFileHoldsNoAudio(*failure) ? AudioDecoding::nothingDecodes
                                                                        : AudioDecoding::unknown);
        }
        // Every stream is shown and none is audio that decodes: nothing will ever reach the
        // sink. A file typed as something else (an MP3 cut that begins like subtitles) may hold
        // good audio all the same, so this is no answer.
        if (streams.allShown.load() && !streams.audioLinked.load())
            return stopped(AudioDecoding::unknown);
    }
    return stopped(AudioDecoding::unknown);
}

bool fileHasAudioStream(const std::filesystem::path& file, std::chrono::milliseconds timeout)
{
    gst_init(nullptr, nullptr);
    GError* rawError = nullptr;
    const gst::StringPtr uri(gst_filename_to_uri(file.c_str(), &rawError));
    gst::ErrorPtr error(rawError);
    if (!uri)
        return false;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    const std::unique_ptr<GstDiscoverer, DiscovererUnref> discoverer(
        gst_discoverer_new(static_cast<GstClockTime>(nanoseconds), &rawError));
    error.reset(rawError);
    if (!discoverer)
        return false;
    rawError = nullptr;
    const std::unique_ptr<GstDiscovererInfo, InfoUnref> info(
        gst_discoverer_discover_uri(discoverer.get(), uri.get(), &rawError));
    error.reset(rawError);
    if (!info || gst_discoverer_info_get_result(info.get()) != GST_DISCOVERER_OK)
        return false;
    const std::unique_ptr<GList, StreamListFree> audio(gst_discoverer_info_get_audio_streams(info.get()));
    return audio != nullptr;
}

}  // namespace tovalune::platform
