#include "shell/windows/playback_history_window_content.h"

#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

#include "concurrency/qt_main_thread.h"
#include "history/history_favorites_action.h"
#include "history/playback_history_view.h"
#include "history/track_artwork_tiles.h"
#include "platform/cloud/cloud_key_value_store.h"
#include "platform/desktop/message_box_window_alert_presenter.h"
#include "platform/music/music_app_script.h"
#include "platform/music/unavailable_music_authorization.h"

namespace tovalune {

namespace {

// Owns what the view borrows for as long as the window lives.
class PlaybackHistoryWindowContent final : public QWidget {
public:
    // Members are initialised in declaration order, not in list order: mainThread_ and
    // musicScript_ are declared before the members that take them, musicAuthorization_ and
    // appleMusic_.
    PlaybackHistoryWindowContent(const PlaybackHistoryWindowContext& context,
                                 const PlaybackHistoryContentSources& sources)
        : musicAuthorization_(mainThread_),
          appleMusic_(HistoryFavoritesAction::Layers{
              .mainThread = mainThread_,
              .authorization = musicAuthorization_,
              .script = musicScript_,
              .opener = sources.opener,
              .playlistIDs = FavoritesPlaylistIDStore(sources.defaults, platform::makeSystemCloudKeyValueStore(),
                                                      sources.syncEnabledForThisLaunch),
          }),
          tiles_(this)
    {
        // Parented to this widget, which owns it; view_ only keeps the pointer.
        view_ = new PlaybackHistoryView(
            PlaybackHistoryView::Services{
                .container = context.modelContainer,
                .navigation = context.navigation,
                .mainThread = mainThread_,
                .tiles = tiles_,
                .alerts = alerts_,
                .appleMusic = appleMusic_,
                .openTrackURL = context.openTrackURL,
                // No cloud mirror on this desktop: deletions stay on this computer.
                .devicesSuffix = [] { return std::string(); },
                .now = [] { return platform::toStoreDate(std::chrono::system_clock::now()); },
                .songIdentificationNote = sources.songIdentificationNote,
            },
            this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        // The content cannot be made smaller than the view's own minimum, so the window frame
        // inherits that floor.
        setMinimumSize(view_->minimumSize());
        // Relays the view's title to the enclosing top-level window; while this widget is itself
        // the top level, nothing is forwarded.
        connect(view_, &QWidget::windowTitleChanged, this, [this](const QString& title) {
            if (window() != this)
                window()->setWindowTitle(title);
        });
    }

private:
    QtMainThread mainThread_;
    platform::MessageBoxWindowAlertPresenter alerts_;
    // This system cannot sign in to the music service and has no music application.
    platform::UnavailableMusicAuthorization musicAuthorization_;
    platform::UnavailableMusicAppScript musicScript_;
    // Its layers reference members declared above it, so it has to stay below them.
    HistoryFavoritesAction appleMusic_;
    TrackArtworkTiles tiles_;
    PlaybackHistoryView* view_ = nullptr;
};

} // namespace

// Each call of the returned function makes a new content from copies of the sources, which share
// the defaults pointer and the opener reference.
WindowContents::Factory<PlaybackHistoryWindowContext> playbackHistoryContent(PlaybackHistoryContentSources sources)
{
    return [sources](const PlaybackHistoryWindowContext& context) -> std::unique_ptr<QWidget> {
        return std::make_unique<PlaybackHistoryWindowContent>(context, sources);
    };
}

} // namespace tovalune
