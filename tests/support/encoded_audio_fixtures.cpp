/*
 * Builds a GStreamer launch description, runs it to end-of-stream, and reads the resulting file
 * back as bytes. The description chains a sine source, raw caps, a converter, an encoder chain for
 * the format, and a file sink writing into a temporary directory. encoderChain picks the encoder
 * text for each extension. runToEnd owns the pipeline and bus through unique_ptr deleters and
 * waits for EOS or an error. Any failure yields an empty vector.
 */
#include "support/encoded_audio_fixtures.h"

#include <gst/gst.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace tovalune::test {
namespace {

// Deleters, so pipelines and buses are unreffed on every return path.
struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct MessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};

// Encoding a few seconds takes well under a second; this only stops a hang.
constexpr GstClockTime kEncodeDeadline = 60 * GST_SECOND;
constexpr int kSamplesPerBuffer = 1024;

std::optional<std::string> encoderChain(std::string_view extension, int kbps) {
    const std::string kbit = std::to_string(kbps);
    // voaacenc takes bits per second while lamemp3enc takes kbit/s, hence the appended 000: 128
    // becomes 128000 for AAC and stays 128 for MP3.
    const std::string aac = "voaacenc bitrate=" + kbit + "000 ! aacparse";
    if (extension == "mp3") {
        return "lamemp3enc target=bitrate bitrate=" + kbit + " cbr=true";
    }
    if (extension == "aac") {
        return aac + " ! audio/mpeg,stream-format=adts";
    }
    if (extension == "ts") {
        return aac + " ! audio/mpeg,stream-format=adts ! mpegtsmux";
    }
    if (extension == "mp4") {
        return aac + " ! mp4mux fragment-duration=1000 streamable=true";
    }
    if (extension == "opus") {
        // Opus runs at 48 kHz, so the 44.1 kHz tone is resampled first.
        return "audioresample ! audio/x-raw,rate=48000 ! opusenc ! oggmux";
    }
    if (extension == "ogg") {
        return "vorbisenc ! oggmux";
    }
    // An unknown extension yields no chain, and encodeToneFixture then returns an empty vector.
    return std::nullopt;
}

bool runToEnd(const std::string& description) {
    GError* error = nullptr;
    std::unique_ptr<GstElement, ObjectUnref> pipeline(gst_parse_launch(description.c_str(), &error));
    // A parse error counts as failure; the error is freed before returning.
    if (error != nullptr) {
        g_error_free(error);
        return false;
    }
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The pipeline is set back to NULL before the deleter unrefs it, as GStreamer requires.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return false;
    }
    std::unique_ptr<GstBus, ObjectUnref> bus(gst_element_get_bus(pipeline.get()));
    // Blocks up to kEncodeDeadline for the first EOS or ERROR message; a timeout gives null, which
    // counts as failure.
    std::unique_ptr<GstMessage, MessageUnref> message(gst_bus_timed_pop_filtered(
        bus.get(), kEncodeDeadline, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // Set to NULL on every outcome before the pipeline is released.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return message != nullptr && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
}

}  // namespace

std::vector<std::uint8_t> encodeToneFixture(std::string_view extension, double seconds, int frequency, int kbps) {
    // Repeated gst_init calls after the first do nothing more, so every fixture call can make one.
    gst_init(nullptr, nullptr);
    const std::optional<std::string> encoder = encoderChain(extension, kbps);
    if (!encoder) {
        return {};
    }
    const TempDir directory("tovalune-fixture");
    const auto file = directory.file("tone");
    // The buffer count is rounded up: 2.0 s at 44100 Hz in 1024-sample buffers is 88200/1024 =
    // 86.13, so 87 buffers, slightly longer than asked.
    const auto buffers = static_cast<long>(std::ceil(seconds * kFixtureSampleRate / kSamplesPerBuffer));
    const std::string description = "audiotestsrc num-buffers=" + std::to_string(buffers) +
                                    " samplesperbuffer=" + std::to_string(kSamplesPerBuffer) +
                                    " freq=" + std::to_string(frequency) + " volume=0.5 ! audio/x-raw,rate=" +
                                    std::to_string(kFixtureSampleRate) +
                                    ",channels=" + std::to_string(kFixtureChannelCount) + " ! audioconvert ! " +
                                    *encoder + " ! filesink location=\"" + file.string() + "\"";
    if (!runToEnd(description)) {
        return {};
    }
    std::ifstream stream(file, std::ios::binary);
    // The file is read only after runToEnd saw EOS and stopped the pipeline.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace tovalune::test
