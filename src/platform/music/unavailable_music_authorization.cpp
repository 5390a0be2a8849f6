/*
 * Answers for a system without the music library service: both callbacks are posted to the main
 * thread, so they always arrive later, with a denial or a subscription error.
 */
#include "platform/music/unavailable_music_authorization.h"

#include "concurrency/main_thread.h"

namespace tovalune::platform {

void UnavailableMusicAuthorization::request(StatusHandler done) {
  mainThread_.post([done = std::move(done)] { done(MusicAuthorizationStatus::denied); });
}

void UnavailableMusicAuthorization::currentSubscription(SubscriptionHandler done) {
  mainThread_.post([done = std::move(done)] {
    // Status 0, since no HTTP exchange took place.
    done(MusicRequestError{MusicRequestError::Kind::subscription, 0, "no music library service on this system"});
  });
}

}  // namespace tovalune::platform
