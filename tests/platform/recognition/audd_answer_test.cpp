#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/recognition/audd_answer.h"
#include "platform/recognition/audd_match_mapping.h"
#include "support/audd_fake_service.h"

namespace tovalune::platform {
namespace {

using test::auddSampleAnswer;

TEST(AudDAnswer, MatchWithAppleMusicAndSpotifyMapsEveryField) {
    const AudDAnswer answer = parseAudDAnswer(auddSampleAnswer("success_apple_music_spotify_musicbrainz"), 200);
    ASSERT_TRUE(std::holds_alternative<AudDSong>(answer));
    const RecognitionMatch match = recognitionMatchFor(std::get<AudDSong>(answer), 1.0, 6.0, 0.5);
    ASSERT_EQ(match.mediaItems.size(), 1u);
    const RecognizedMediaItem& item = match.mediaItems[0];
    // The service's own title and artist, not Apple's variant of them.
    EXPECT_EQ(item.title, "Everybody Wants To Rule The World");
    EXPECT_EQ(item.artist, "Tears For Fears");
    EXPECT_EQ(item.isrc, "GBUM71403885");
    EXPECT_EQ(item.appleMusicID, "1440826582");
    EXPECT_EQ(item.appleMusicURL,
              "https://music.apple.com/us/album/everybody-wants-to-rule-the-world-alternative-single/"
              "1440825207?app=music&at=1000l33QU&i=1440826582&mt=1");
    EXPECT_EQ(item.artworkURL,
              "https://is1-ssl.mzstatic.com/image/thumb/Music211/v4/38/97/cb/3897cb85-279f-6698-0158-ad3f73937050/"
              "14UMGIM37917.rgb.jpg/600x600bb.jpg");
    EXPECT_EQ(item.genres, (std::vector<std::string>{"Pop", "Music"}));
    EXPECT_EQ(item.shazamID, std::nullopt);
    EXPECT_DOUBLE_EQ(item.confidence, 1.0);
    // "00:56" is where the clip begins; the stream is now past the clip and the time since.
    EXPECT_DOUBLE_EQ(item.matchOffset, 56.0);
    EXPECT_DOUBLE_EQ(item.predictedCurrentMatchOffset, 62.5);
    EXPECT_EQ(item.timeRanges, (std::vector<RecognitionTimeRange>{{56.0, 62.0}}));
}

TEST(AudDAnswer, IsrcFallsBackToSpotifyAndArtworkKeepsWithinTheServedSize) {
    const std::string body = R"({"status":"success","result":{"artist":"A","title":"T","timecode":"01:05",
        "apple_music":{"artwork":{"width":300,"height":200,"url":"https://art.example/{w}x{h}bb.jpg"}},
        "spotify":{"external_ids":{"isrc":"USXYZ0000001"}}}})";
    const AudDSong song = std::get<AudDSong>(parseAudDAnswer(body, 200));
    EXPECT_EQ(song.isrc, "USXYZ0000001");
    EXPECT_EQ(song.artworkURL, "https://art.example/300x200bb.jpg");
    EXPECT_EQ(song.timecodeSeconds, 65.0);
    EXPECT_EQ(song.appleMusicID, std::nullopt);
}

TEST(AudDAnswer, BasicMatchHasOnlyTheCoreFields) {
    const AudDSong song = std::get<AudDSong>(parseAudDAnswer(auddSampleAnswer("success_basic_no_return"), 200));
    EXPECT_EQ(song.title, "Everybody Wants To Rule The World");
    EXPECT_EQ(song.isrc, std::nullopt);
    EXPECT_EQ(song.artworkURL, std::nullopt);
    EXPECT_TRUE(song.genres.empty());
}

TEST(AudDAnswer, EveryOtherOutcomeIsNoSong) {
    struct Case {
        std::string body;
        int httpStatus;
        AudDAnswer expected;
    };
    const Case cases[] = {
        {auddSampleAnswer("no_match_result_null"), 200, AudDNoMatch{}},
        // A custom-catalog match names no song.
        {auddSampleAnswer("success_custom_catalog_match_synthesized"), 200, AudDNoMatch{}},
        {auddSampleAnswer("error_900_invalid_token"), 200,
         AudDServiceError{900, "Recognition failed: authorization failed: the provided api_token is incorrect, "
                               "invalid, or inactive. Please check the status of your account on dashboard.audd.io: "
                               "it needs to have either a trial or an active subscription."}},
        {auddSampleAnswer("error_19_internal_error_getCallbackUrl"), 200,
         AudDServiceError{19, "Getting the URL for callbacks failed: Internal error."}},
        // A notice with a result attached is still an error, never a song.
        {R"({"status":"error","error":{"error_code":19,"error_message":"Banned"},"result":{"artist":"X","title":"Y"}})",
         200, AudDServiceError{19, "Banned"}},
        {"<html>Bad Gateway</html>", 502, AudDUnreadableAnswer{"The recognition service answered with HTTP status 502"}},
        {R"({"status":"pending"})", 200,
         AudDUnreadableAnswer{"The recognition service's answer could not be read: unknown status"}},
        {"[1,2", 200, AudDUnreadableAnswer{"The recognition service's answer could not be read: not a JSON object"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseAudDAnswer(c.body, c.httpStatus), c.expected) << c.body;
    }
    for (const char* name : {"error_700_no_file_or_url", "error_902_limit_reached_addStream"}) {
        EXPECT_TRUE(std::holds_alternative<AudDServiceError>(parseAudDAnswer(auddSampleAnswer(name), 200))) << name;
    }
}

TEST(AudDAnswer, TimecodesAndTokenErrors) {
    EXPECT_EQ(parseAudDTimecode("00:56"), 56.0);
    EXPECT_EQ(parseAudDTimecode("123:04"), 123 * 60.0 + 4);
    for (const char* bad : {"", "56", ":56", "00:5", "00:60", "-1:05", "aa:bb", "00:056"}) {
        EXPECT_EQ(parseAudDTimecode(bad), std::nullopt) << bad;
    }
    for (const std::int64_t code : {900, 901, 902, 903, 904, 905}) {
        EXPECT_TRUE(isAudDTokenUnusable(code)) << code;
    }
    for (const std::int64_t code : {19, 300, 400, 500, 700, 906, 31337}) {
        EXPECT_FALSE(isAudDTokenUnusable(code)) << code;
    }
}

}  // namespace
}  // namespace tovalune::platform
