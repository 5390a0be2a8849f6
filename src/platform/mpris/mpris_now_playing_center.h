#pragma once

// The Now Playing centre of the Linux desktop: MPRIS2 on the session bus. The object is
// registered for the centre's whole life, so media keys reach us also while nothing is
// shown. Changes are announced once per event-loop turn with one PropertiesChanged that
// names only the properties whose values changed. Artwork files are written on a queue of
// their own and announced once complete; a picture replaced meanwhile is never announced.
// Main thread only.

#include "concurrency/clock.h"
#include "platform/mpris/artwork_file_store.h"
#include "platform/mpris/mpris_names.h"
#include "platform/mpris/mpris_player_properties.h"
#include "platform/mpris/now_playing_center.h"
#include "platform/mpris/playback_position.h"
#include "platform/mpris/remote_command_targets.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovalune {
class SerialQueue;
}

namespace tovalune::platform {

class MprisPlayerAdaptor;

// QtDBus hands the call context of an adaptor's method to the adaptor's parent: this object.
class MprisNowPlayingCenter final : public QObject, public NowPlayingCenter, protected QDBusContext {
    Q_OBJECT

public:
    struct Options {
        std::string identity = "Tovalune";
        // Base name of the program's desktop file.
        std::string desktopEntry = "io.quorvane.Sorrelkin";
        std::string serviceName = kMprisServiceName;
        // Where the artwork folder goes; none for ArtworkFileStore::defaultParent().
        std::optional<std::filesystem::path> artworkParent;
    };

    // Registers at once; without a bus it logs and keeps working unseen.
    MprisNowPlayingCenter(QDBusConnection connection, Options options, const MonotonicClock& clock);
    ~MprisNowPlayingCenter() override;

    // The bus name held: the service name, or it with ".instance<pid>" when another
    // instance has it; empty when none could be had.
    const QString& busName() const { return busName_; }

    void setNowPlayingInfo(std::optional<NowPlayingInfo> info) override;
    void setPlaybackState(NowPlayingPlaybackState state) override;
    void setCommandEnabled(RemoteCommand command, bool enabled) override;
    RemoteCommandTarget addCommandTarget(RemoteCommand command, std::function<void()> handler) override;
    void removeCommandTarget(RemoteCommand command, RemoteCommandTarget target) override;

    // What the player adaptor reads and calls.
    const MprisPlayerProperties& properties() const { return current_; }
    QVariantMap metadataMap() const;
    std::int64_t positionMicroseconds() const;
    // Queues the command's handlers when it is available; never runs them inside the call.
    void runCommand(RemoteCommand command);
    // Answers the D-Bus call being handled with an error; only from inside an adaptor's method.
    void refuseCurrentCall(QDBusError::ErrorType error, const QString& text);

private:
    void registerOnBus();
    void replaceArtwork(const std::shared_ptr<const NowPlayingArtwork>& artwork);
    void artworkWritten(std::uint64_t generation, std::optional<std::filesystem::path> file);
    void refreshCommandProperties();
    void scheduleAnnouncement();
    void announce();

    QDBusConnection connection_;
    Options options_;
    const MonotonicClock& clock_;
    MprisPlayerAdaptor* playerAdaptor_ = nullptr; // child of this object
    QString busName_;
    bool objectRegistered_ = false;

    RemoteCommandTargets targets_;
    MprisPlayerProperties current_;
    // What the desktop was last told.
    MprisPlayerProperties announced_;
    bool announcementScheduled_ = false;
    bool seekedPending_ = false;

    PlaybackPositionAnchor position_;
    std::uint64_t nextTrackNumber_ = 1;

    // Written to on the queue only; the queue goes first, finishing what it holds.
    ArtworkFileStore artworkFiles_;
    std::unique_ptr<SerialQueue> artworkQueue_;
    std::shared_ptr<const NowPlayingArtwork> shownArtwork_;
    // Counts the pictures shown: a file written for an earlier one is stale.
    std::uint64_t artworkGeneration_ = 0;
    // Absent until the shown picture's file is written.
    std::optional<std::filesystem::path> shownArtworkFile_;
    // Replaced files, deleted once their successor has been announced.
    std::vector<std::filesystem::path> staleArtworkFiles_;
};

} // namespace tovalune::platform
