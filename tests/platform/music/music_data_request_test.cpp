#include "platform/music/music_data_request.h"

#include <gtest/gtest.h>

#include <optional>

#include "concurrency/qt_main_thread.h"
#include "platform/music/unavailable_music_authorization.h"
#include "support/fake_music_authorization.h"
#include "support/loopback_server.h"
#include "support/qt_gui_application.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using test::FakeMusicAuthorization;
using test::LoopbackServer;
using test::Response;

class MusicDataRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::QtGuiApplication::start(); }
  static void TearDownTestSuite() { test::QtGuiApplication::stop(); }

  static net::Url url(const std::string& text) { return *net::Url::parse(text); }

  MusicResult<std::string> perform(MusicDataRequest& requests, MusicHttpRequest request) {
    std::optional<MusicResult<std::string>> result;
    requests.perform(request, [&](MusicResult<std::string> reply) { result = std::move(reply); });
    EXPECT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return result.has_value(); }));
    return result.value_or(MusicRequestError{});
  }

  static const MusicRequestError& errorOf(const MusicResult<std::string>& result) {
    static const MusicRequestError none{};
    const auto* error = std::get_if<MusicRequestError>(&result);
    EXPECT_NE(error, nullptr);
    return error ? *error : none;
  }

  QtMainThread mainThread;
  FakeMusicAuthorization authorization{mainThread};
};

TEST_F(MusicDataRequestTest, TokensGoToTheApiOriginAndContentTypeOnlyWithABody) {
  LoopbackServer server;
  server.route("/v1/x", Response::fixed("{\"ok\":1}", "application/json"));
  MusicDataRequest requests(authorization, url(server.baseUrl()));

  EXPECT_EQ(std::get<std::string>(perform(requests, {"GET", url(server.url("/v1/x?a=1")), std::nullopt})), "{\"ok\":1}");
  EXPECT_EQ(std::get<std::string>(perform(requests, {"POST", url(server.url("/v1/x")), "{\"data\":[]}"})),
            "{\"ok\":1}");
  // The same server under another name is another origin: no tokens.
  perform(requests, {"GET", url(server.url("/v1/x", "localhost")), std::nullopt});

  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 3U);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sent[i].header("Authorization"), std::string("Bearer ") + FakeMusicAuthorization::kDeveloperToken);
    EXPECT_EQ(sent[i].header("Music-User-Token"), FakeMusicAuthorization::kUserToken);
  }
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].target, "/v1/x?a=1");
  EXPECT_FALSE(sent[0].hasHeader("Content-Type"));
  EXPECT_EQ(sent[1].method, "POST");
  EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[1].body, "{\"data\":[]}");
  EXPECT_FALSE(sent[2].hasHeader("Authorization"));
  EXPECT_FALSE(sent[2].hasHeader("Music-User-Token"));
}

TEST_F(MusicDataRequestTest, EncodedPathsAndQueriesGoOutAsWritten) {
  LoopbackServer server;
  MusicDataRequest requests(authorization, url(server.baseUrl()));
  perform(requests, {"GET", url(server.url("/v1/me/library/playlists/a%20b%3Fc/d/tracks?filter%5Bisrc%5D=A%2CB,C")),
                     std::nullopt});
  ASSERT_EQ(server.requestCount(), 1U);
  EXPECT_EQ(server.requests()[0].target, "/v1/me/library/playlists/a%20b%3Fc/d/tracks?filter%5Bisrc%5D=A%2CB,C");
}

TEST_F(MusicDataRequestTest, StatusOutside2xxIsAFailureNamingMethodPathAndStatusOnly) {
  LoopbackServer server;
  server.route("/v1/missing", Response::error(404, "no such playlist"));
  server.route("/v1/moved", Response::redirect(302, server.url("/v1/elsewhere")));
  MusicDataRequest requests(authorization, url(server.baseUrl()));

  const auto missing = perform(requests, {"GET", url(server.url("/v1/missing?include=catalog")), std::nullopt});
  EXPECT_TRUE(errorOf(missing).isHttpStatus(404));
  EXPECT_EQ(errorOf(missing).description, "GET /v1/missing: HTTP status 404");

  // A redirect would take the tokens along: it is not followed.
  EXPECT_TRUE(errorOf(perform(requests, {"GET", url(server.url("/v1/moved")), std::nullopt})).isHttpStatus(302));
  EXPECT_TRUE(server.requestsForPath("/v1/elsewhere").empty());
}

TEST_F(MusicDataRequestTest, WithoutTokensNothingIsSent) {
  LoopbackServer server;
  authorization.status = MusicAuthorizationStatus::denied;
  MusicDataRequest requests(authorization, url(server.baseUrl()));
  EXPECT_EQ(errorOf(perform(requests, {"GET", url(server.url("/v1/x")), std::nullopt})).kind,
            MusicRequestError::Kind::notAuthorized);

  UnavailableMusicAuthorization unavailable(mainThread);
  std::optional<MusicAuthorizationStatus> status;
  unavailable.request([&](MusicAuthorizationStatus answer) { status = answer; });
  EXPECT_FALSE(status.has_value());  // later, never inline
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return status.has_value(); }));
  EXPECT_EQ(*status, MusicAuthorizationStatus::denied);
  EXPECT_FALSE(unavailable.tokens().has_value());
  MusicDataRequest linuxRequests(unavailable, url(server.baseUrl()));
  EXPECT_EQ(errorOf(perform(linuxRequests, {"POST", url(server.url("/v1/x")), "{}"})).kind,
            MusicRequestError::Kind::notAuthorized);
  EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(MusicDataRequestTest, TlsPeersAreVerified) {
  test::TempDir directory;
  const auto pki = test::TestPki::generate(directory.path());
  LoopbackServer trusted({.tls = pki.server});
  LoopbackServer untrusted({.tls = pki.serverFromUntrustedCa});
  trusted.route("/v1/x", Response::fixed("{}", "application/json"));
  const MusicDataRequestOptions options{.extraTrustedCertificates = {pki.caCertificate}};

  MusicDataRequest good(authorization, url(trusted.baseUrl()), options);
  EXPECT_EQ(std::get<std::string>(perform(good, {"GET", url(trusted.url("/v1/x")), std::nullopt})), "{}");

  // No request, so no token, reaches a peer that cannot prove who it is.
  MusicDataRequest bad(authorization, url(untrusted.baseUrl()), options);
  EXPECT_EQ(errorOf(perform(bad, {"GET", url(untrusted.url("/v1/x")), std::nullopt})).kind,
            MusicRequestError::Kind::transport);
  EXPECT_EQ(untrusted.requestCount(), 0U);
}

TEST_F(MusicDataRequestTest, RepliesAreCapped) {
  LoopbackServer server;
  server.route("/v1/big", Response::fixed(std::string(5000, 'x'), "application/json"));
  MusicDataRequest requests(authorization, url(server.baseUrl()), {.maxReplyBytes = 4096});
  EXPECT_EQ(errorOf(perform(requests, {"GET", url(server.url("/v1/big")), std::nullopt})).kind,
            MusicRequestError::Kind::responseTooLarge);
}

TEST(SameOriginTest, SchemeHostAndEffectivePort) {
  const auto url = [](const char* text) { return *net::Url::parse(text); };
  EXPECT_TRUE(sameOrigin(url("https://API.example.com/x"), url("https://api.example.com:443")));
  EXPECT_FALSE(sameOrigin(url("http://api.example.com/x"), url("https://api.example.com")));
  EXPECT_FALSE(sameOrigin(url("https://api.example.com:8443/x"), url("https://api.example.com")));
  EXPECT_FALSE(sameOrigin(url("https://user@api.example.com/x"), url("https://api.example.com")));
  EXPECT_FALSE(sameOrigin(url("/x"), url("https://api.example.com")));
}

}  // namespace
}  // namespace tovalune::platform
