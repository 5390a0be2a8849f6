// A station streams MP3 through the real proxy into the real recogniser, whose sessions ask a
// loopback fake of the AudD service that refuses the token: the log says so in one error line.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/logsink/log_sink.h"
#include "platform/recognition/audd_recognition_service.h"
#include "recognition/artwork/qt_test_application.h"
#include "recognition/recognizer/proxy_feeding.h"
#include "recognition/recognizer/recognizer_test_support.h"
#include "support/audd_fake_service.h"
#include "support/wait_until.h"

namespace tovalune::recognition {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> errorLines(const test::CapturedLog& log) {
  std::vector<std::string> lines;
  for (const platform::RecordedLogEntry& entry : log.entries()) {
    if (entry.type == platform::LogType::error || entry.type == platform::LogType::fault) {
      lines.push_back(entry.message);
    }
  }
  return lines;
}

TEST(AudDTokenRefusal, IsOneErrorLineThatSaysRecognitionIsOff) {
  // The service client runs Qt Network on its own thread.
  test::ensureQtApplication();
  test::AudDFakeService audd;
  audd.answerWith({test::auddSampleAnswer("error_900_invalid_token")});

  test::ProxyFedRecognizer feed;
  auto factory = test::auddSessionsFor(audd, feed, "refused-token");
  ASSERT_TRUE(feed.start(factory, [](const std::optional<RecognizedTrack>&) {}));

  ASSERT_TRUE(feed.pumpNoticesTheFormat());
  ASSERT_TRUE(feed.pumpTakesABatch());
  ASSERT_TRUE(test::waitUntil([&] { return !factory->isAvailable() && !errorLines(feed.log).empty(); }, 30s));
  // A later batch of the same station changes nothing.
  feed.clock.advance(6s);
  ASSERT_TRUE(feed.pumpTakesABatch());
  feed.stop();

  const std::vector<std::string> lines = errorLines(feed.log);
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("AudD refused the API token, song recognition is off until Tovalune restarts: "),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[0].find("refused-token"), std::string::npos) << lines[0];
  EXPECT_EQ(audd.uploads().size(), 1u);

  ASSERT_TRUE(feed.release());
}

}  // namespace
}  // namespace tovalune::recognition
