#pragma once

// Access to the user's music library service: whether this program may use it, the
// two tokens its web API wants while it may, the user's subscription and storefront.
// Main thread only; answers always come later, on the main thread.

#include <functional>
#include <optional>
#include <string>

#include "platform/music/music_request_error.h"
#include "platform/music/music_token.h"

namespace tovalune::platform {

enum class MusicAuthorizationStatus { authorized, denied };

struct MusicSubscription {
  bool canPlayCatalogContent = false;
  bool hasCloudLibraryEnabled = false;
};

class MusicAuthorization {
 public:
  using StatusHandler = std::function<void(MusicAuthorizationStatus)>;
  using SubscriptionHandler = std::function<void(MusicResult<MusicSubscription>)>;

  virtual ~MusicAuthorization() = default;

  // False where this system has no way to sign in at all: access is then always refused.
  virtual bool isAvailable() const { return true; }

  // Asks for access; the platform may ask the user the first time.
  virtual void request(StatusHandler done) = 0;
  // Both tokens while authorised; none otherwise.
  virtual std::optional<MusicTokens> tokens() const = 0;
  virtual void currentSubscription(SubscriptionHandler done) = 0;
  // The user's catalog country code ("us"); none while not authorised.
  virtual std::optional<std::string> storefront() const = 0;
};

}  // namespace tovalune::platform
