#pragma once

// The names the MPRIS2 media player interfaces are published under.

namespace tovalune::platform {

inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kMprisRootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char kMprisPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
inline constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

// Our bus name; a second running instance appends ".instance<pid>", as MPRIS2 asks.
inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.tovalune";
inline constexpr char kMprisInstanceSuffix[] = ".instance";

// Track ids live below a path of our own (MPRIS2 reserves /org/mpris).
inline constexpr char kMprisTrackIdPrefix[] = "/io/quorvane/Sorrelkin/Track/";

} // namespace tovalune::platform
