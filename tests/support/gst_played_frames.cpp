/*
 * Measures how many 48 kHz stereo frames a file plays as. playbin decodes the file and routes its
 * audio through a converting bin into a raw file, and the size of that file is divided by four
 * bytes per frame.
 */
#include "support/gst_played_frames.h"

#include <gst/gst.h>

#include <memory>

#include "platform/media/gst_handles.h"
#include "support/temp_dir.h"

namespace tovalune::test {
namespace {

using GstElementPtr = platform::gst::ElementPtr;
using GstBusPtr = platform::gst::BusPtr;
using GstMessagePtr = platform::gst::MessagePtr;
using GStringPtr = platform::gst::StringPtr;

// Playing a few seconds into a file takes well under a second; this only stops a hang.
constexpr GstClockTime playDeadline = 60 * GST_SECOND;

}  // namespace

std::optional<std::uint64_t> playedSampleFrames(const std::filesystem::path& file) {
    gst_init(nullptr, nullptr);
    const TempDir directory("tovalune-played-frames");
    const auto raw = directory.file("played.raw");
    GError* error = nullptr;
    // TRUE ghosts the bin's unlinked pads, so the whole chain can stand as playbin's audio sink.
    GstElement* audioSink = gst_parse_bin_from_description(
        "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=2,rate=48000 ! filesink name=sink", TRUE,
        &error);
    if (error != nullptr) {
        g_error_free(error);
        // A partly built bin is still floating, so it is sunk and then unreffed to free it.
        if (audioSink != nullptr)
            gst_object_unref(gst_object_ref_sink(audioSink));
        return std::nullopt;
    }
    GstElementPtr player(gst_element_factory_make("playbin", nullptr));
    if (!player) {
        gst_object_unref(gst_object_ref_sink(audioSink));
        return std::nullopt;
    }
    if (GstElementPtr sink{gst_bin_get_by_name(GST_BIN(audioSink), "sink")}) {
        g_object_set(sink.get(), "location", raw.c_str(), nullptr);
    }
    const GStringPtr uri(gst_filename_to_uri(file.c_str(), nullptr));
    // The player takes the floating sink bin over.
    g_object_set(player.get(), "uri", uri.get(), "audio-sink", audioSink, "video-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
    if (gst_element_set_state(player.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(player.get(), GST_STATE_NULL);
        return std::nullopt;
    }
    GstBusPtr bus(gst_element_get_bus(player.get()));
    GstMessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), playDeadline, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_element_set_state(player.get(), GST_STATE_NULL);
    // Only end of stream counts; an error or a passed deadline gives none.
    if (message == nullptr || GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_EOS) {
        return std::nullopt;
    }
    // audioresample converts any source rate to 48000 Hz, so a one-second 44.1 kHz file also comes
    // out near 48000 frames.
    constexpr std::uint64_t bytesPerFrame = 4;  // two 16-bit channels
    return std::filesystem::file_size(raw) / bytesPerFrame;
}

}  // namespace tovalune::test
