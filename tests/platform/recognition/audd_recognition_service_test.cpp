// The AudD session against a loopback HTTPS fake of the service that answers with the
// service's real sample answers.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <QRegularExpression>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/clock.h"
#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/media/gst_audio_batch_decoder.h"
#include "platform/recognition/audd_recognition_service.h"
#include "platform/settings/user_defaults.h"
#include "support/audd_fake_service.h"
#include "support/qt_gui_application.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using namespace std::chrono_literals;
using test::auddSampleAnswer;

constexpr const char* kToken = "tok-3f9a1c77e2";

// A 440 Hz tone in recognition format, cut into buffers as the decoder delivers them.
std::vector<PcmBuffer> toneBatch(double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * kRecognitionSampleRate);
    std::vector<PcmBuffer> buffers;
    for (std::size_t start = 0; start < frames; start += kMaxDecodedBufferFrames) {
        PcmBuffer buffer;
        for (std::size_t i = start; i < std::min(frames, start + kMaxDecodedBufferFrames); ++i) {
            buffer.samples.push_back(
                0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / kRecognitionSampleRate)));
        }
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

// What a session's handlers received.
class Reports {
public:
    RecognitionSessionHandlers handlers() {
        return {.onMatch =
                    [this](const RecognitionMatch& match) {
                        const std::lock_guard lock(mutex_);
                        matches_.push_back(match);
                        threads_.push_back(std::this_thread::get_id());
                    },
                .onNoMatch =
                    [this](const std::optional<RecognitionError>& error) {
                        const std::lock_guard lock(mutex_);
                        noMatches_.push_back(error);
                        threads_.push_back(std::this_thread::get_id());
                    }};
    }
    std::size_t count() const {
        const std::lock_guard lock(mutex_);
        return threads_.size();
    }
    bool waitFor(std::size_t reports) const {
        return test::waitUntil([&] { return count() >= reports; });
    }
    std::vector<RecognitionMatch> matches() const {
        const std::lock_guard lock(mutex_);
        return matches_;
    }
    std::vector<std::optional<RecognitionError>> noMatches() const {
        const std::lock_guard lock(mutex_);
        return noMatches_;
    }
    std::vector<std::thread::id> threads() const {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecognitionMatch> matches_;
    std::vector<std::optional<RecognitionError>> noMatches_;
    std::vector<std::thread::id> threads_;
};

// What Qt printed meanwhile (its warnings about misuse of a reply, say).
std::mutex qtMessagesMutex;
std::vector<std::string> qtMessages;

void recordQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    const std::lock_guard lock(qtMessagesMutex);
    qtMessages.push_back(message.toStdString());
}

std::vector<std::string> takeQtMessages() {
    const std::lock_guard lock(qtMessagesMutex);
    return std::exchange(qtMessages, {});
}

class AudDRecognitionServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtGuiApplication::start(); }
    static void TearDownTestSuite() { test::QtGuiApplication::stop(); }

    AudDRecognitionServiceTest() {
        defaults->set(std::string(AppLog::kLogLevelKey), std::string("debug"));
        AppLog::configure(defaults, sink);
    }
    ~AudDRecognitionServiceTest() override {
        factory.reset();
        AppLog::configure(nullptr, nullptr);
    }

    AudDServiceOptions options(bool trustTheFake = true) const {
        AudDServiceOptions made;
        // Long enough that a busy machine pausing between two buffers of one feed doesn't split the batch.
        made.batchQuietGap = 1s;
        made.clock = &clock;
        if (trustTheFake) {
            made.http.extraTrustedCertificates = {audd.caCertificate()};
        }
        return made;
    }
    void makeFactory(AudDServiceOptions made) {
        factory = std::make_unique<AudDRecognitionSessionFactory>(
            AudDConfiguration{audd.endpoint(), AudDToken(kToken)}, std::move(made));
    }
    void makeFactory() { makeFactory(options()); }

    static void feed(RecognitionSession& session, double seconds) {
        for (const PcmBuffer& buffer : toneBatch(seconds)) {
            session.matchStreamingBuffer(buffer);
        }
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const RecordedLogEntry& entry : sink->entries()) {
            lines.push_back(entry.message);
        }
        return lines;
    }
    std::vector<std::string> linesOfType(LogType type) const {
        std::vector<std::string> lines;
        for (const RecordedLogEntry& entry : sink->entries()) {
            if (entry.type == type) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }

    ManualMainThread mainThread;
    ManualClock clock;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory(mainThread);
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    test::AudDFakeService audd;
    std::unique_ptr<AudDRecognitionSessionFactory> factory;
    Reports reports;
};

TEST_F(AudDRecognitionServiceTest, EachBatchIsOneFormUploadWhoseAudioDecodesBackToTheBatch) {
    makeFactory();
    const auto session = factory->makeSession(reports.handlers());
    feed(*session, 6.0);
    ASSERT_TRUE(reports.waitFor(1));
    feed(*session, 3.5);
    ASSERT_TRUE(reports.waitFor(2));

    const std::vector<test::AudDUpload> uploads = audd.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    const test::AudDUpload& upload = uploads[0];
    EXPECT_EQ(upload.request.method, "POST");
    EXPECT_EQ(upload.request.target, "/");
    EXPECT_EQ(upload.field("api_token"), kToken);
    EXPECT_EQ(upload.field("return"), "apple_music,spotify");
    const test::FormPart* file = upload.part("file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName, "clip.ogg");
    EXPECT_EQ(file->contentType, "audio/ogg");

    GstAudioBatchDecoder decoder;
    for (const auto& [index, seconds] : {std::pair{0, 6.0}, std::pair{1, 3.5}}) {
        const std::string& bytes = uploads[index].part("file")->body;
        const AudioDecodeResult decoded =
            decoder.decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, "opus");
        ASSERT_TRUE(std::holds_alternative<DecodedAudio>(decoded)) << std::get<AudioDecodeError>(decoded).description;
        EXPECT_NEAR(std::get<DecodedAudio>(decoded).duration, seconds, 0.03);
    }
    // The sample no-match answer: one report per request, on the factory's thread.
    EXPECT_EQ(reports.noMatches(), (std::vector<std::optional<RecognitionError>>{std::nullopt, std::nullopt}));
    EXPECT_NE(reports.threads()[0], std::this_thread::get_id());
}

TEST_F(AudDRecognitionServiceTest, ClipKeepsTheNewestTwelveSeconds) {
    makeFactory();
    const auto session = factory->makeSession(reports.handlers());
    feed(*session, 15.0);
    ASSERT_TRUE(reports.waitFor(1));
    const std::string bytes = audd.uploads().at(0).part("file")->body;
    const AudioDecodeResult decoded =
        GstAudioBatchDecoder().decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, "opus");
    ASSERT_TRUE(std::holds_alternative<DecodedAudio>(decoded));
    EXPECT_NEAR(std::get<DecodedAudio>(decoded).duration, 12.0, 0.03);
}

TEST_F(AudDRecognitionServiceTest, MatchBecomesOneRecognitionMatchWithTheMappedFields) {
    audd.answerWith({auddSampleAnswer("success_apple_music_spotify_musicbrainz")});
    makeFactory();
    const auto session = factory->makeSession(reports.handlers());
    feed(*session, 6.0);
    ASSERT_TRUE(reports.waitFor(1));
    const std::vector<RecognitionMatch> matches = reports.matches();
    ASSERT_EQ(matches.size(), 1u);
    ASSERT_EQ(matches[0].mediaItems.size(), 1u);
    const RecognizedMediaItem& item = matches[0].mediaItems[0];
    EXPECT_EQ(item.title, "Everybody Wants To Rule The World");
    EXPECT_EQ(item.artist, "Tears For Fears");
    EXPECT_EQ(item.isrc, "GBUM71403885");
    EXPECT_EQ(item.appleMusicID, "1440826582");
    EXPECT_TRUE(item.appleMusicURL->starts_with("https://music.apple.com/us/album/"));
    EXPECT_TRUE(item.artworkURL->ends_with("/600x600bb.jpg"));
    EXPECT_EQ(item.genres, (std::vector<std::string>{"Pop", "Music"}));
    EXPECT_DOUBLE_EQ(item.confidence, 1.0);
    EXPECT_DOUBLE_EQ(item.matchOffset, 56.0);
    // The session clock stood still: the stream is where the clip ended.
    EXPECT_NEAR(item.predictedCurrentMatchOffset, 62.0, 1e-6);
    EXPECT_TRUE(reports.noMatches().empty());
}

TEST_F(AudDRecognitionServiceTest, NoMatchAndEveryErrorBecomeExactlyOneNoMatch) {
    struct Case {
        const char* label;
        std::function<void()> script;
        std::optional<std::pair<std::string, std::int64_t>> error;  // domain and code
        std::string messageStart;
    };
    const std::string serviceDomain(kRecognitionServiceErrorDomain);
    const std::string auddDomain(kAudDErrorDomain);
    // The fake's own answers first; the last cases replace it with other servers' replies.
    const Case cases[] = {
        {"null result", [&] { audd.answerWith({auddSampleAnswer("no_match_result_null")}); }, std::nullopt, ""},
        {"custom catalog", [&] { audd.answerWith({auddSampleAnswer("success_custom_catalog_match_synthesized")}); },
         std::nullopt, ""},
        {"no file", [&] { audd.answerWith({auddSampleAnswer("error_700_no_file_or_url")}); },
         std::pair{auddDomain, 700}, "Recognition failed: you haven't sent a file"},
        {"internal error", [&] { audd.answerWith({auddSampleAnswer("error_19_internal_error_getCallbackUrl")}); },
         std::pair{auddDomain, 19}, "Getting the URL for callbacks failed: Internal error."},
        {"bad gateway",
         [&] { audd.server().route("/", test::Response::error(502, "<html>Bad Gateway</html>")); },
         std::pair{serviceDomain, kRecognitionRequestFailedCode}, "The recognition service answered with HTTP status 502"},
        {"redirect", [&] { audd.server().route("/", test::Response::redirect(307, "https://127.0.0.1:1/")); },
         std::pair{serviceDomain, kRecognitionRequestFailedCode}, "The recognition service answered with HTTP status 307"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reports caseReports;
        c.script();
        makeFactory();
        const auto session = factory->makeSession(caseReports.handlers());
        feed(*session, 4.0);
        ASSERT_TRUE(caseReports.waitFor(1));
        factory.reset();  // waits for the request thread: nothing more can come
        ASSERT_EQ(caseReports.count(), 1u);
        const std::vector<std::optional<RecognitionError>> noMatches = caseReports.noMatches();
        ASSERT_EQ(noMatches.size(), 1u);
        ASSERT_EQ(noMatches[0].has_value(), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(noMatches[0]->domain, c.error->first);
            EXPECT_EQ(noMatches[0]->code, c.error->second);
            EXPECT_TRUE(noMatches[0]->message().starts_with(c.messageStart)) << noMatches[0]->message();
            EXPECT_FALSE(noMatches[0]->isUnavailable());
        }
    }
}

TEST_F(AudDRecognitionServiceTest, RefusedTokenOrExhaustedLimitTurnsTheFactoryUnavailableAndIsSaidOnce) {
    for (const char* answer : {"error_900_invalid_token", "error_902_limit_reached_addStream"}) {
        SCOPED_TRACE(answer);
        sink->clear();
        Reports caseReports;
        audd.answerWith({auddSampleAnswer(answer)});
        makeFactory();
        const std::size_t uploadsBefore = audd.uploads().size();
        const auto session = factory->makeSession(caseReports.handlers());
        feed(*session, 4.0);
        ASSERT_TRUE(caseReports.waitFor(1));
        EXPECT_FALSE(factory->isAvailable());
        EXPECT_TRUE(factory->unavailableReason().starts_with("AudD refused the API token: ")) << factory->unavailableReason();

        // Later audio, of this session or of the new ones a recogniser makes for every
        // song, is neither sent nor reported: the refusal was said once, and a report per
        // session would be an error line per song for as long as the program runs.
        feed(*session, 4.0);
        feed(*session, 4.0);
        Reports laterReports;
        for (int song = 0; song < 3; ++song) {
            const auto later = factory->makeSession(laterReports.handlers());
            feed(*later, 4.0);
            feed(*later, 4.0);
        }
        factory.reset();
        EXPECT_EQ(audd.uploads().size(), uploadsBefore + 1);
        const auto noMatches = caseReports.noMatches();
        ASSERT_EQ(noMatches.size(), 1u);
        EXPECT_EQ(noMatches[0]->domain, kAudDErrorDomain);
        // The recogniser logs this report as the refusal's one error line: the factory adds none.
        EXPECT_TRUE(noMatches[0]->message().starts_with(
            "AudD refused the API token, song recognition is off until Tovalune restarts: "))
            << noMatches[0]->message();
        EXPECT_EQ(laterReports.count(), 0u);
        EXPECT_EQ(linesOfType(LogType::error), std::vector<std::string>{});
    }
}

TEST_F(AudDRecognitionServiceTest, TokenStaysOutOfLogsUrlsAndReportsAndEachRequestLogsSizeAndLatency) {
    // A relay that repeats the token back in its messages.
    audd.answerWith([](const test::AudDUpload& upload, std::size_t index) {
        if (index == 0) {
            return R"({"status":"error","error":{"error_code":100,"error_message":"unknown error for token )" +
                   upload.field("api_token").value_or("") + R"("}})";
        }
        return auddSampleAnswer("success_apple_music_spotify_musicbrainz");
    });
    makeFactory();
    const auto session = factory->makeSession(reports.handlers());
    feed(*session, 6.0);
    ASSERT_TRUE(reports.waitFor(1));
    feed(*session, 6.0);
    ASSERT_TRUE(reports.waitFor(2));
    factory.reset();

    ASSERT_EQ(reports.noMatches().size(), 1u);
    EXPECT_EQ(reports.noMatches()[0]->message(), "unknown error for token ***");
    for (const test::AudDUpload& upload : audd.uploads()) {
        EXPECT_EQ(upload.request.target.find(kToken), std::string::npos);
        EXPECT_EQ(upload.request.rawHead.find(kToken), std::string::npos);
    }
    const std::vector<std::string> lines = logLines();
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    }
    const std::vector<std::string> info = linesOfType(LogType::info);
    ASSERT_EQ(info.size(), 2u);
    const QRegularExpression requestLine(QStringLiteral(
        R"(^AudD request: \d+ bytes of Ogg Opus \(6\.00 s of audio\), answered in \d+ ms: (.*)$)"));
    const auto outcome = [&](const std::string& line) {
        const QRegularExpressionMatch match = requestLine.match(QString::fromStdString(line));
        return match.hasMatch() ? match.captured(1).toStdString() : "no match: " + line;
    };
    EXPECT_EQ(outcome(info[0]), "error 100");
    EXPECT_EQ(outcome(info[1]), "match");
}

TEST_F(AudDRecognitionServiceTest, UnverifiedServerOrNoAnswerInTimeIsOneFailedRequest) {
    {
        makeFactory(options(false));
        const auto session = factory->makeSession(reports.handlers());
        feed(*session, 3.0);
        ASSERT_TRUE(reports.waitFor(1));
        EXPECT_TRUE(reports.noMatches()[0]->message().starts_with("The recognition service could not be reached"))
            << reports.noMatches()[0]->message();
        EXPECT_TRUE(audd.uploads().empty());
        factory.reset();
    }
    audd.server().route("/", test::Response::noResponse());
    AudDServiceOptions quick = options();
    quick.http.timeout = 300ms;
    makeFactory(quick);
    Reports late;
    sink->clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordQtMessage);
    const auto session = factory->makeSession(late.handlers());
    feed(*session, 3.0);
    ASSERT_TRUE(late.waitFor(1));
    EXPECT_EQ(late.noMatches()[0]->message(), "The recognition service did not answer within 0.3 seconds");
    EXPECT_EQ(late.noMatches()[0]->code, kRecognitionRequestFailedCode);
    // Said in the program's words, and the aborted reply is not read.
    const std::vector<std::string> info = linesOfType(LogType::info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_TRUE(info[0].ends_with(" ms: The recognition service did not answer within 0.3 seconds")) << info[0];
    EXPECT_NE(info[0].find("of audio), not answered after "), std::string::npos) << info[0];
    qInstallMessageHandler(previous);
    for (const std::string& message : takeQtMessages()) {
        EXPECT_EQ(message.find("QIODevice"), std::string::npos) << message;
    }

    // Going away cuts a hanging request short instead of waiting out the time-out.
    // (On a busy machine the timed-out upload above may never have reached the server whole.)
    const std::size_t requestsBefore = audd.server().requestCount();
    makeFactory(options());
    const auto hanging = factory->makeSession(late.handlers());
    feed(*hanging, 3.0);
    ASSERT_TRUE(audd.server().waitForRequests(requestsBefore + 1));
    factory.reset();
}

}  // namespace
}  // namespace tovalune::platform
