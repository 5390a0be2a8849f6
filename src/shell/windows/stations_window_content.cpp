/*
 * Builds the Radio Stations view from the window context and a URL opener. It wires into the
 * view's services the directory search client, a main-thread dispatcher, a reader of the cloud
 * sync state and a shared alert presenter. The factory captures the opener by reference, so the
 * opener has to outlive every view it makes.
 */
#include "shell/windows/stations_window_content.h"

#include <QWidget>

#include <stdexcept>

#include "concurrency/qt_main_thread.h"
#include "directory/directory_identity.h"
#include "directory/radio_browser_client.h"
#include "library/cloud_sync_status.h"
#include "library/radio_station.h"
#include "platform/desktop/message_box_window_alert_presenter.h"
#include "platform/desktop/url_opener.h"
#include "shell/windows/window_contents.h"
#include "stations/directory_search_service.h"
#include "stations/radio_stations_view.h"

namespace tovalune {
namespace {

// Passed to the view as a function, so the state is read again at each call; a logic_error from
// the shared status becomes unavailable instead of escaping into the view.
CloudSyncState currentCloudSyncState()
{
    try {
        return CloudSyncStatus::shared().state();
    } catch (const std::logic_error&) {
        // No cloud status in this run (tests): deletions reach this device only.
        return CloudSyncState::unavailable;
    }
}

std::unique_ptr<QWidget> makeStationsContent(const StationsWindowContext& context, platform::UrlOpener& opener)
{
    // Stateless; every window's alerts go through the one presenter.
    static platform::MessageBoxWindowAlertPresenter alerts;
    // Only play is adapted, from the view's shared pointer to the reference the context takes; the
    // other actions pass through unchanged.
    stations::RadioStationsActions actions{
        .play = [play = context.play](const std::shared_ptr<RadioStation>& station) {
            // Does nothing when the context left play empty or the view passed a null station.
            if (play && station)
                play(*station);
        },
        .stop = context.stop,
        .preview = context.preview,
        .stopPreview = context.stopPreview,
        .refreshDirectory = context.refreshDirectory,
        .showSuggestedStations = context.showSuggestedStations,
    };
    // The controller keeps the container and the windows for the whole run.
    auto view = std::make_unique<stations::RadioStationsView>(
        stations::RadioStationsServices{
            .container = *context.modelContainer,
            .player = context.player,
            .navigation = context.navigation,
            .alerts = alerts,
            .cloudSyncState = currentCloudSyncState,
            .openURL = [&opener](const std::string& url) { opener.open(url, {}); },
            .directoryWebsite = directoryWebsiteURL(),
            .directory = std::make_shared<stations::ClientDirectorySearch>(RadioBrowserClient::shared()),
            .mainThread = std::make_shared<QtMainThread>(),
        },
        std::move(actions));
    // Converted implicitly to the unique_ptr<QWidget> the factory returns.
    return view;
}

} // namespace

// Captures the opener by reference; each call builds a separate view.
WindowContents::Factory<StationsWindowContext> stationsContent(platform::UrlOpener& opener)
{
    return [&opener](const StationsWindowContext& context) { return makeStationsContent(context, opener); };
}

} // namespace tovalune
