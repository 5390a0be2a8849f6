#pragma once

// A station streaming an MP3 tone through the real proxy into a real recogniser that decodes
// with GStreamer, the way a player wires them: every tapped byte and content type goes to
// the recogniser. The test brings the recognition sessions, steps the pump and moves the
// clock.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "concurrency/manual_main_thread.h"
#include "platform/recognition/recognition_session.h"
#include "playback/stream/stream_proxy_server.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "recognition/recognizer/song_recognizer.h"
#include "support/draining_player.h"
#include "support/loopback_server.h"

namespace tovalune::test {
class AudDFakeService;
}

namespace tovalune::test {

// The proxy callbacks a player installs.
stream::StreamProxyCallbacks callbacksFeeding(const std::shared_ptr<recognition::SongRecognizer>& recognizer);

class ProxyFedRecognizer {
 public:
  // Bytes the capture must hold before the test lets the pump take a batch: about 3 s of
  // 128 kbit/s MP3, comfortably above the decoding floor.
  static constexpr std::size_t kBatchBytes = 48'000;
  static constexpr const char* kStationName = "Loopback FM";

  ProxyFedRecognizer() = default;
  ProxyFedRecognizer(const ProxyFedRecognizer&) = delete;
  ProxyFedRecognizer& operator=(const ProxyFedRecognizer&) = delete;

  // Serves the tone, makes the recogniser with `factory`, starts its pump, arms it for good,
  // starts the proxy and connects a player that drains it.
  ::testing::AssertionResult start(std::shared_ptr<platform::RecognitionSessionFactory> factory,
                                   recognition::SongRecognizer::RecognizedCallback onRecognized);
  // Waits until the capture knows the stream is MP3 and lets the pump start its ticks.
  bool pumpNoticesTheFormat();
  // Waits until the capture holds a batch and lets the pump take it.
  bool pumpTakesABatch();
  // Stops the recogniser and the proxy and disconnects the player.
  void stop();
  // Drops the proxy and waits until the pump has let go, so the recogniser ends on this thread.
  bool release();

  std::size_t capturedBytes() const;
  recognition::SongRecognizer& recognizer() { return *recognizer_; }

  ManualMainThread mainThread;
  CapturedLog log{mainThread};
  ManualClock clock;
  std::shared_ptr<SteppedPumpSleeper> sleeper = std::make_shared<SteppedPumpSleeper>();

 private:
  LoopbackServer upstream_;
  std::shared_ptr<recognition::SongRecognizer> recognizer_;
  std::unique_ptr<stream::StreamProxyServer> proxy_;
  std::optional<DrainingPlayer> player_;
};

// The real AudD client's sessions, talking to `audd` with `token`; their batch gaps are
// timed on the feed's clock.
std::shared_ptr<platform::RecognitionSessionFactory> auddSessionsFor(const AudDFakeService& audd,
                                                                     ProxyFedRecognizer& feed, const std::string& token);

}  // namespace tovalune::test
