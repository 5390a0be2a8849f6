/*
 * Maps each failure kind to the sentence shown to the user; only nothingToAdd reads the skipped
 * count, and it picks the singular wording when exactly one favourite was skipped.
 */
#include "history/apple_music_favorites_error.h"

namespace tovalune {

std::string AppleMusicFavoritesError::description() const {
  switch (kind) {
    case Kind::nothingToAdd:
      return skipped == 1 ? "The one favorite has no recording code Apple Music can match."
                          : "None of the favorites has a recording code Apple Music can match.";
    case Kind::notAuthorized:
      // There is no system setting that grants it here: this system cannot sign in at all.
      return "Tovalune is not allowed to use Apple Music. Signing in to Apple Music is not available on Linux.";
    case Kind::noSubscription:
      return "Playing favorites in Apple Music needs an Apple Music subscription.";
    case Kind::cloudLibraryOff:
      return "Turn on Sync Library in the Music app\u2019s settings so Tovalune can add a playlist to your library.";
    case Kind::noneInCatalog:
      return "None of the favorites is available in Apple Music in your country.";
  }
  // Reached only when kind holds a value outside the enumerators, which gives an empty text.
  return {};
}

}  // namespace tovalune
