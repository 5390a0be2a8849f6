#pragma once

// The failures of the favourites playlist that the user can act on; the description is
// the text shown.

#include <string>

namespace tovalune {

struct AppleMusicFavoritesError {
  enum class Kind { nothingToAdd, notAuthorized, noSubscription, cloudLibraryOff, noneInCatalog };

  Kind kind = Kind::nothingToAdd;
  // nothingToAdd: favourites without a usable recording code.
  int skipped = 0;

  static AppleMusicFavoritesError nothingToAdd(int skipped) { return {Kind::nothingToAdd, skipped}; }
  static AppleMusicFavoritesError of(Kind kind) { return {kind, 0}; }

  std::string description() const;

  friend bool operator==(const AppleMusicFavoritesError&, const AppleMusicFavoritesError&) = default;
};

}  // namespace tovalune
