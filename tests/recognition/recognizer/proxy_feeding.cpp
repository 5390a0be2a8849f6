/*
 * Wires a real StreamProxyServer, the GStreamer batch decoder and a SongRecognizer together for
 * end-to-end tests. A local upstream serves an endless, paced MP3 tone, and a player connects to
 * the proxy. The proxy's callbacks pass each audio chunk and content-type change to the
 * recogniser, whose pump advances only when a test ticks the injected sleeper. Tests call start,
 * then pumpNoticesTheFormat and pumpTakesABatch, then stop and release. auddSessionsFor builds an
 * AudD session factory aimed at a fake service, on the feed's clock.
 */
#include "recognition/recognizer/proxy_feeding.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/url.h"
#include "platform/media/gst_audio_batch_decoder.h"
#include "platform/recognition/audd_recognition_service.h"
#include "support/audd_fake_service.h"
#include "support/encoded_audio_fixtures.h"
#include "support/wait_until.h"

namespace tovalune::test {

using namespace std::chrono_literals;

// Both lambdas hold the recogniser's shared_ptr, so the proxy keeps it alive until the proxy
// itself is released.
stream::StreamProxyCallbacks callbacksFeeding(const std::shared_ptr<recognition::SongRecognizer>& recognizer) {
  stream::StreamProxyCallbacks callbacks;
  callbacks.onAudio = [recognizer](stream::ByteView audio, std::int64_t connectionID) {
    recognizer->ingest(audio, connectionID);
  };
  callbacks.onContentType = [recognizer](const std::optional<std::string>& contentType,
                                         stream::StreamCaptureResourceKind kind, std::int64_t connectionID) {
    recognizer->contentTypeDidChange(contentType, kind, connectionID);
  };
  return callbacks;
}

::testing::AssertionResult ProxyFedRecognizer::start(std::shared_ptr<platform::RecognitionSessionFactory> factory,
                                                     recognition::SongRecognizer::RecognizedCallback onRecognized) {
  // An empty result means the fixture could not be encoded, so the test fails early.
  const std::vector<std::uint8_t> tone = encodeToneFixture("mp3", 10.0);
  if (tone.empty()) {
    return ::testing::AssertionFailure() << "no MP3 tone was encoded";
  }
  // About ten times real time: batches fill quickly but stay small.
  upstream_.route("/live",
                  Response::endlessAudio(std::string(tone.begin(), tone.end()), "audio/mpeg").withPacing(8'192, 50ms));

  // The injected clock and sleeper let the test control the pump's waits and any session timing
  // from outside.
  recognizer_ = recognition::SongRecognizer::create(
      kStationName, std::move(onRecognized),
      recognition::SongRecognizerServices{.sessionFactory = std::move(factory),
                                          .decoder = std::make_shared<platform::GstAudioBatchDecoder>(),
                                          .mainThread = &mainThread,
                                          .clock = &clock,
                                          .timing = {},
                                          .sleeper = sleeper});
  // The window is armed with no budget or title before the proxy starts, so every forwarded byte
  // is eligible for a batch.
  recognizer_->startBatchPump();
  recognizer_->arm(std::nullopt, std::nullopt);

  const std::optional<net::Url> upstreamURL = net::Url::parse(upstream_.url("/live"));
  if (!upstreamURL) {
    return ::testing::AssertionFailure() << "the upstream address does not parse";
  }
  stream::StreamProxyStart proxy = stream::StreamProxyServer::start(*upstreamURL, callbacksFeeding(recognizer_));
  // When no server comes back, the failure message is taken from proxy.error.
  if (!proxy.server) {
    return ::testing::AssertionFailure() << "the proxy did not start: " << proxy.error->message();
  }
  proxy_ = std::move(proxy.server);

  const net::Url local = proxy_->localURL();
  // The player connects to the proxy's own port, falling back to 80 when the local URL carries
  // none.
  player_.emplace(local.port().value_or(80), local.requestTarget(), local.hostForHeader());
  if (!player_->isConnected()) {
    return ::testing::AssertionFailure() << "the player did not connect to the proxy";
  }
  return ::testing::AssertionSuccess();
}

// Waits until the proxy's content type has given the capture an mp3 extension, then ticks so the
// pump leaves its format poll and starts batching. && skips the tick when the wait times out.
bool ProxyFedRecognizer::pumpNoticesTheFormat() {
  return waitUntil([&] { return recognizer_->captureSnapshot().fileExtension() == "mp3"; }) && sleeper->tick();
}

// Waits until a full batch is buffered, then ticks so the pump takes it.
bool ProxyFedRecognizer::pumpTakesABatch() {
  return waitUntil([&] { return capturedBytes() >= kBatchBytes; }) && sleeper->tick();
}

// The recogniser stops first, then the proxy stops forwarding, and finally the player's connection
// is dropped.
void ProxyFedRecognizer::stop() {
  recognizer_->stop();
  proxy_->stop();
  player_.reset();
}

// Dropping the proxy releases its callbacks' references. Success means only this holder was left
// before the final reset.
bool ProxyFedRecognizer::release() {
  proxy_.reset();
  const bool released = waitUntil([&] { return recognizer_.use_count() == 1; });
  recognizer_.reset();
  return released;
}

std::size_t ProxyFedRecognizer::capturedBytes() const {
  return recognizer_->captureSnapshot().captureBuffer().size();
}

// The quiet gap is 50 ms, the session time follows the feed's clock, so clock.advance is seen by
// the sessions, and the fake service's CA is trusted for its TLS endpoint.
std::shared_ptr<platform::RecognitionSessionFactory> auddSessionsFor(const AudDFakeService& audd,
                                                                     ProxyFedRecognizer& feed, const std::string& token) {
  platform::AudDServiceOptions options;
  options.batchQuietGap = 50ms;
  options.clock = &feed.clock;
  options.http.extraTrustedCertificates = {audd.caCertificate()};
  return std::make_shared<platform::AudDRecognitionSessionFactory>(
      platform::AudDConfiguration{audd.endpoint(), platform::AudDToken(token)}, options);
}

}  // namespace tovalune::test
