#pragma once

// What the status bar's windows show. Each window's content comes from a factory of its own
// folder (stations, history, settings, about); the program fills this struct and hands it to
// StatusBarController, tests hand fakes. A factory left empty shows a placeholder.
//
// The controller calls each factory once per run, when the window is first shown (the
// station chooser: each time it is built anew after being closed), and keeps the window;
// closing a window hides it. Every action in a context holds the controller weakly and does
// nothing once it is gone. The references in a context outlive the content.

#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "library/radio_browser_station.h"
#include "library/suggested_stations.h"
#include "net/url.h"
#include "platform/desktop/url_opener.h"

namespace tovalune {

class CloudSyncStatus;
class ModelContainer;
class PlaybackHistoryNavigation;
class RadioStation;

namespace stations {
class StationPlayerState;
class StationsNavigation;
} // namespace stations

// The Radio Stations window (820 × 560, resizable).
struct StationsWindowContext {
    std::shared_ptr<ModelContainer> modelContainer;
    stations::StationPlayerState& player;
    // Requests to show the directory or the manual-add form; the window acts on them.
    stations::StationsNavigation& navigation;

    // Plays the station and makes it the wanted one.
    std::function<void(const RadioStation&)> play;
    std::function<void()> stop;
    // Plays a directory record without storing it; stopPreview returns to what played before.
    std::function<void(const RadioBrowserStation&)> preview;
    std::function<void()> stopPreview;
    // After a station was added or edited.
    std::function<void()> refreshDirectory;
    // Opens the station chooser.
    std::function<void()> showSuggestedStations;
};

// The Playback History window (820 × 560, resizable).
struct PlaybackHistoryWindowContext {
    std::shared_ptr<ModelContainer> modelContainer;
    // Requests to show and select one entry; the window acts on them.
    PlaybackHistoryNavigation& navigation;
    // Opens a song link (https only; the music application first for its links); the
    // answer, later, is false when nothing opened it.
    std::function<void(const net::Url&, platform::UrlOpener::Completion)> openTrackURL;
};

// The Settings window.
struct SettingsWindowContext {
    std::shared_ptr<ModelContainer> modelContainer;
    stations::StationPlayerState& player;
};

// The welcome window, shown once at the first run.
struct WelcomeWindowContext {
    CloudSyncStatus& cloudSync;
    // The welcome was finished (false) or skipped (true).
    std::function<void(bool skipped)> onFinish;
};

// The "Choose Stations" window of the first run.
struct StationChooserWindowContext {
    std::shared_ptr<ModelContainer> modelContainer;
    stations::StationPlayerState& player;
    SuggestedStations suggestions;
    // The set shown first, and the stationUUIDs ticked in it.
    std::string selectedSetID;
    std::set<std::string> selectedUUIDs;

    std::function<void(const RadioBrowserStation&)> preview;
    std::function<void()> stopPreview;
    // After the chosen stations were inserted and saved.
    std::function<void(std::size_t count)> didAdd;
    // "Add Stream Manually…", "Find More Stations…" and "Skip".
    std::function<void()> addManually;
    std::function<void()> findMore;
    std::function<void()> skip;
};

struct WindowContents {
    template <typename Context>
    using Factory = std::function<std::unique_ptr<QWidget>(const Context&)>;

    Factory<StationsWindowContext> stations;
    Factory<PlaybackHistoryWindowContext> playbackHistory;
    Factory<SettingsWindowContext> settings;
    // The About window takes its content's own size.
    std::function<std::unique_ptr<QWidget>()> about;
    Factory<WelcomeWindowContext> welcome;
    Factory<StationChooserWindowContext> stationChooser;
};

} // namespace tovalune
