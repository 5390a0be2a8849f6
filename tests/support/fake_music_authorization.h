/*
 * Answers authorisation and subscription requests by posting the handler to the main thread with a
 * copy of status or subscription taken at request time. tokens() and storefront() read the public
 * fields directly and answer at once. Changing a field therefore affects later requests but not
 * answers already posted.
 */
#pragma once

// A music authorisation for tests: test tokens while authorised, and answers the test
// sets (access, subscription, storefront), each delivered later on the main thread.

#include <optional>
#include <string>

#include "concurrency/main_thread.h"
#include "platform/music/music_authorization.h"

namespace tovalune::test {

class FakeMusicAuthorization final : public platform::MusicAuthorization {
 public:
  static constexpr const char* kDeveloperToken = "developer-token-for-tests";
  static constexpr const char* kUserToken = "user-token-for-tests";

  explicit FakeMusicAuthorization(MainThread& mainThread) : mainThread_(mainThread) {}

  void request(StatusHandler done) override {
    ++requestCount;
    // status is captured by value now, so if the test changes it before the main thread runs the
    // post, the handler still gets the old value.
    mainThread_.post([done = std::move(done), status = status] { done(status); });
  }
  std::optional<platform::MusicTokens> tokens() const override {
    // Any status other than authorized yields no tokens.
    if (status != platform::MusicAuthorizationStatus::authorized) return std::nullopt;
    return platform::MusicTokens{platform::MusicToken(kDeveloperToken), platform::MusicToken(kUserToken)};
  }
  void currentSubscription(SubscriptionHandler done) override {
    mainThread_.post([done = std::move(done), subscription = subscription] { done(subscription); });
  }
  std::optional<std::string> storefront() const override { return storefrontCode; }

  platform::MusicAuthorizationStatus status = platform::MusicAuthorizationStatus::authorized;
  platform::MusicResult<platform::MusicSubscription> subscription = platform::MusicSubscription{true, true};
  std::optional<std::string> storefrontCode = "us";
  int requestCount = 0;

 private:
  MainThread& mainThread_;
};

}  // namespace tovalune::test
