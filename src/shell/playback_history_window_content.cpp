/*
 * Builds the Playback History window's widget. A private QWidget owns every service the history
 * view borrows, creates the view as its child and lays it out edge to edge. The one public factory
 * hands the widget to the caller.
 */
#include "shell/playback_history_window_content.h"

#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

#include "concurrency/qt_main_thread.h"
#include "history/favorites_playlist_action.h"
#include "history/playback_history_view.h"
#include "history/track_artwork_tiles.h"
#include "platform/desktop/message_box_alert_presenter.h"
#include "shell/window_contents.h"

namespace tovalune {

namespace {

// Owns what the view borrows for as long as the window lives.
class PlaybackHistoryWindowContent final : public QWidget {
public:
    explicit PlaybackHistoryWindowContent(const PlaybackHistoryWindowContext& context)
        : appleMusic_(mainThread_), tiles_(this)
    {
        // The view is parented to this widget, so Qt deletes it along with the content.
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
            },
            this);
        auto* layout = new QVBoxLayout(this);
        // Zero margins let the view fill the content completely.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        // The minimum size is copied once here. Later changes to the view's minimum are not
        // followed.
        setMinimumSize(view_->minimumSize());
        connect(view_, &QWidget::windowTitleChanged, this, [this](const QString& title) {
            // When the content sits inside another top-level window, that window takes the view's
            // title.
            if (window() != this)
                window()->setWindowTitle(title);
        });
    }

private:
    // The services are declared before view_, which borrows them.
    QtMainThread mainThread_;
    platform::MessageBoxAlertPresenter alerts_;
    UnauthorizedFavoritesPlaylistAction appleMusic_;
    TrackArtworkTiles tiles_;
    PlaybackHistoryView* view_ = nullptr;
};

} // namespace

std::unique_ptr<QWidget> makePlaybackHistoryContent(const PlaybackHistoryWindowContext& context)
{
    return std::make_unique<PlaybackHistoryWindowContent>(context);
}

} // namespace tovalune
