#pragma once

// The favourites action with this system's layers, as the program builds it: no sign-in
// to the music service, no music application.

#include "history/history_favorites_action.h"
#include "platform/cloud/local_cloud_key_value_store.h"
#include "platform/music/music_app_script.h"
#include "platform/music/unavailable_music_authorization.h"
#include "platform/settings/user_defaults.h"
#include "support/fake_url_opener.h"

namespace tovalune::test {

struct LinuxFavoritesAction {
  explicit LinuxFavoritesAction(MainThread& mainThread)
      : authorization(mainThread),
        action({.mainThread = mainThread,
                .authorization = authorization,
                .script = script,
                .opener = opener,
                .playlistIDs = FavoritesPlaylistIDStore(platform::UserDefaults::inMemory(mainThread),
                                                        std::make_shared<platform::LocalCloudKeyValueStore>(), false)}) {}

  platform::UnavailableMusicAuthorization authorization;
  platform::UnavailableMusicAppScript script;
  FakeUrlOpener opener;
  HistoryFavoritesAction action;
};

}  // namespace tovalune::test
