// End to end: a GStreamer playbin opens the proxy's local URL, the proxy fetches an ICY
// MP3 stream or an HLS stream from the loopback server, and playback reaches PLAYING
// while the tap reports titles and audio.

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "proxy_test_support.h"
#include "support/icy_stream.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::stream {
namespace {

using namespace std::chrono_literals;

// These deleters let unique_ptr release each GStreamer reference when its scope ends, including
// when an ASSERT returns early.
struct GstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstMessageUnref {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, GstObjectUnref>;
using MessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;

// One deadline serves both the wait for PLAYING and the wait for the HLS completion event.
constexpr auto kPlaybackDeadline = 30s;

// The function-local static runs gst_init once per process, however many tests call this.
void initGStreamer() {
  static const bool initialised = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)initialised;
}

// Returns the error's message, or "unknown error" if none was parsed; g_clear_error frees the
// parsed GError.
std::string errorText(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// Runs a finite pipeline to its end and returns the file it wrote.
std::string runToFile(const std::string& description, const std::filesystem::path& output) {
  initGStreamer();
  GError* error = nullptr;
  // filesink is appended so the pipeline writes to output. On a parse error the function returns
  // an empty string, and the caller's size assertion then fails.
  ElementPtr pipeline(gst_parse_launch((description + " ! filesink location=" + output.string()).c_str(), &error));
  if (error) {
    ADD_FAILURE() << error->message;
    g_clear_error(&error);
    return {};
  }
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  BusPtr bus(gst_element_get_bus(pipeline.get()));
  // Waits up to 30 seconds for EOS or an error; an error or a time-out is recorded as a failure,
  // but the file is still read.
  MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), 30 * GST_SECOND,
                                                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  if (!message || GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_EOS) {
    ADD_FAILURE() << "encoding failed: " << (message ? errorText(message.get()) : "time-out");
  }
  // The pipeline goes to NULL before the file is read, so filesink has closed it.
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  std::ifstream file(output, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// About two seconds of a tone as MP3 frames.
constexpr std::string_view kToneSource =
    "audiotestsrc num-buffers=86 samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! "
    "lamemp3enc target=bitrate bitrate=128 ! mpegaudioparse";

// Plays `uri` with playbin until it reports PLAYING; the error text otherwise.
class Playback {
 public:
  // gst_object_ref_sink takes the floating reference, so the ElementPtr's unref releases playbin.
  // TOVALUNE_AUDIO_SINK picks the audio sink when it is set and non-empty, and fakesink is used
  // otherwise. If playbin cannot be made, reachPlaying reports "no playbin".
  explicit Playback(const std::string& uri) {
    initGStreamer();
    playbin_.reset(gst_element_factory_make("playbin", nullptr));
    if (!playbin_) return;
    gst_object_ref_sink(playbin_.get());
    const char* sinkName = std::getenv("TOVALUNE_AUDIO_SINK");
    GstElement* audioSink = gst_element_factory_make(sinkName && *sinkName ? sinkName : "fakesink", nullptr);
    GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(playbin_.get(), "uri", uri.c_str(), "audio-sink", audioSink, "video-sink", videoSink, nullptr);
  }
  ~Playback() {
    // Setting NULL before the unref stops playback first.
    if (playbin_) gst_element_set_state(playbin_.get(), GST_STATE_NULL);
  }

  // Returns an empty string once playbin reaches PLAYING. It polls the bus every 100 ms until
  // kPlaybackDeadline, and an ERROR from any element ends the wait with its text. State changes of
  // child elements are skipped, so only playbin's own PLAYING counts.
  std::string reachPlaying() {
    if (!playbin_) return "no playbin";
    if (gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return "state change failed";
    BusPtr bus(gst_element_get_bus(playbin_.get()));
    const auto end = std::chrono::steady_clock::now() + kPlaybackDeadline;
    while (std::chrono::steady_clock::now() < end) {
      MessagePtr message(gst_bus_timed_pop_filtered(
          bus.get(), 100 * GST_MSECOND, static_cast<GstMessageType>(GST_MESSAGE_STATE_CHANGED | GST_MESSAGE_ERROR)));
      if (!message) continue;
      if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) return errorText(message.get());
      if (GST_MESSAGE_SRC(message.get()) != GST_OBJECT(playbin_.get())) continue;
      GstState newState = GST_STATE_NULL;
      gst_message_parse_state_changed(message.get(), nullptr, &newState, nullptr);
      if (newState == GST_STATE_PLAYING) return {};
    }
    return "no PLAYING before the deadline";
  }

 private:
  ElementPtr playbin_;
};

TEST(ProxyPlaybin, PlaysAnIcyMp3StreamAndReportsTitles) {
  const test::TempDir directory("tovalune-proxy-playbin");
  const std::string mp3 = runToFile(std::string(kToneSource), directory.file("tone.mp3"));
  ASSERT_GT(mp3.size(), 10'000U);

  test::LoopbackServer upstream;
  // The MP3 tone goes through the loopback server as an ICY stream carrying two titles and a
  // stream name. front() then checks that the first title was reported before the second.
  auto options = test::IcyStreamOptions::withTitles(mp3, 8192, {"Artist - First", "Artist - Second"});
  options.icyName = "Loopback FM";
  upstream.route("/live.mp3", test::Response::icy(options));
  testing::CallbackRecorder recorder;
  auto server = testing::startProxy(upstream.url("/live.mp3"), recorder.callbacks());
  ASSERT_TRUE(server);

  {
    Playback playback(server->localURL().toString());
    EXPECT_EQ(playback.reachPlaying(), "");
    EXPECT_TRUE(recorder.waitForEvent("metadata Artist - Second"));
    EXPECT_TRUE(recorder.waitForEvent("streamName Loopback FM"));
    EXPECT_EQ(recorder.titles().front(), "Artist - First");
  }
  server->stop();
  // Stopping the proxy must close its upstream connection as well.
  EXPECT_TRUE(upstream.waitForOpenConnections(0));
}

TEST(ProxyPlaybin, PlaysAnHlsStreamThroughRewrittenPlaylists) {
  const test::TempDir directory("tovalune-proxy-playbin");
  // The same tone, muxed into MPEG-TS, serves as both segments. seg1 is requested with a query,
  // which the route must ignore for the test to pass.
  const std::string segment = runToFile(std::string(kToneSource) + " ! mpegtsmux", directory.file("segment.ts"));
  ASSERT_GT(segment.size(), 10'000U);

  test::LoopbackServer upstream;
  // The master names its variant relatively, so playbin can reach it only through the proxy's
  // rewritten reference.
  upstream.route("/hls/master.m3u8",
                 test::Response::fixed("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000,CODECS=\"mp4a.40.34\"\naudio/index.m3u8\n",
                                       "application/vnd.apple.mpegurl"));
  upstream.route("/hls/audio/index.m3u8",
                 test::Response::fixed("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n"
                                       "#EXTINF:2.0,\nseg0.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:2.0,\nseg1.ts?n=1\n"
                                       "#EXT-X-ENDLIST\n",
                                       "application/vnd.apple.mpegurl"));
  upstream.route("/hls/audio/seg0.ts", test::Response::fixed(segment, "video/mp2t"));
  upstream.route("/hls/audio/seg1.ts", test::Response::fixed(segment, "video/mp2t"));
  testing::CallbackRecorder recorder;
  auto server = testing::startProxy(upstream.url("/hls/master.m3u8"), recorder.callbacks());
  ASSERT_TRUE(server);

  {
    Playback playback(server->localURL().toString());
    EXPECT_EQ(playback.reachPlaying(), "");
    EXPECT_TRUE(test::waitUntil([&] {
      for (const std::string& event : recorder.events()) {
        if (event.starts_with("complete ") && event.ends_with(" true")) return true;
      }
      return false;
    }, kPlaybackDeadline));
  }
  server->stop();
  const auto events = recorder.events();
  ASSERT_FALSE(events.empty());
  // The first event must be a media segment of type video/mp2t, which shows that the playlists
  // themselves are not captured.
  EXPECT_TRUE(events.front().starts_with("contentType video/mp2t hlsMedia ")) << events.front();
  EXPECT_FALSE(upstream.requestsForPath("/hls/audio/seg0.ts").empty());
}

// Threads of this process, the proxy's among them.
std::size_t threadCount() {
  std::size_t count = 0;
  // Each entry in /proc/self/task is one thread of this process, so the count includes GStreamer's
  // threads and the proxy's.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Two hundred connections that never send a request are opened first. Playback must still reach
// PLAYING and receive the second title.
TEST(ProxyPlaybin, PlaysWhileIdleConnectionsFloodThePort) {
  const test::TempDir directory("tovalune-proxy-playbin");
  const std::string mp3 = runToFile(std::string(kToneSource), directory.file("tone.mp3"));
  ASSERT_GT(mp3.size(), 10'000U);
  test::LoopbackServer upstream;
  upstream.route("/live.mp3", test::Response::icy(test::IcyStreamOptions::withTitles(mp3, 8192, {"A - One", "A - Two"})));
  testing::CallbackRecorder recorder;
  auto server = testing::startProxy(upstream.url("/live.mp3"), recorder.callbacks());
  ASSERT_TRUE(server);

  // Connections that never send a request, all accepted before the player's own.
  constexpr int kFloodConnections = 200;
  const std::size_t threadsBefore = threadCount();
  std::vector<std::unique_ptr<testing::PlayerClient>> flood;
  for (int i = 0; i < kFloodConnections; ++i) {
    flood.push_back(std::make_unique<testing::PlayerClient>(*server->localURL().port()));
    ASSERT_TRUE(flood.back()->isConnected());
  }
  {
    Playback playback(server->localURL().toString());
    EXPECT_EQ(playback.reachPlaying(), "");
    EXPECT_TRUE(recorder.waitForEvent("metadata A - Two"));
    // Playback's own threads and a few proxy connections, never one per idle client.
    EXPECT_LT(threadCount(), threadsBefore + kFloodConnections / 2);
  }
  // None of them is held open past the wait for a request head.
  const auto closeBy = std::chrono::steady_clock::now() + testing::kClientDeadline;
  for (const auto& client : flood) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(closeBy - std::chrono::steady_clock::now());
    EXPECT_TRUE(client->waitForClose(std::max(left, std::chrono::milliseconds(0))));
  }
  server->stop();
}

}  // namespace
}  // namespace tovalune::stream
