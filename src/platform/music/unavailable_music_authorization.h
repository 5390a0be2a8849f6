#pragma once

// The music library service on a system that cannot sign in to it (the Linux build):
// access is refused, there are no tokens, so no request of the web API is ever sent.

#include "platform/music/music_authorization.h"

namespace tovalune {
class MainThread;
}

namespace tovalune::platform {

class UnavailableMusicAuthorization final : public MusicAuthorization {
 public:
  // `mainThread` must outlive this object.
  explicit UnavailableMusicAuthorization(MainThread& mainThread) : mainThread_(mainThread) {}

  bool isAvailable() const override { return false; }
  void request(StatusHandler done) override;
  std::optional<MusicTokens> tokens() const override { return std::nullopt; }
  void currentSubscription(SubscriptionHandler done) override;
  std::optional<std::string> storefront() const override { return std::nullopt; }

 private:
  MainThread& mainThread_;
};

}  // namespace tovalune::platform
