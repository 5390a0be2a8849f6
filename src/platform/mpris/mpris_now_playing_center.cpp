/*
 * Publishes the player's now-playing state as MPRIS2 on the session bus and turns incoming calls
 * into queued command handlers. Setters only update current_ and call scheduleAnnouncement, which
 * queues at most one announce per event-loop turn. announce compares current_ with announced_ and
 * sends one PropertiesChanged naming just the changed properties, then a Seeked signal if the
 * position jumped, then deletes artwork files that were replaced. Artwork is encoded on
 * artworkQueue_ and posted back to the main thread, where a generation counter throws away results
 * for pictures replaced in the meantime.
 */
#include "platform/mpris/mpris_now_playing_center.h"

#include "concurrency/serial_queue.h"
#include "library/log/app_log.h"
#include "platform/mpris/mpris_player_adaptor.h"
#include "platform/mpris/mpris_root_adaptor.h"
#include "text/control_characters.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMetaObject>
#include <QStringList>
#include <QUrl>

#include <unistd.h>

#include <string_view>
#include <utility>

namespace tovalune::platform {

namespace {

// Converting UTF-8 through QString replaces invalid sequences with U+FFFD; the bus would
// refuse a message carrying them.
QString dbusText(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fileUrl(const std::filesystem::path& file)
{
    // Fully encoded: the cache fallback may lie under a home folder with spaces or non-ASCII
    // letters, which a URI must carry percent-encoded.
    return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded).toStdString();
}

void logWarning(std::string_view text)
{
    AppLog::Category::general().logMessage(AppLog::Level::warning, text);
}

// Maps a name from changedPlayerProperties to its D-Bus value. The metadata map is built once by
// the caller and shared across names. Any name not matched above falls through to CanGoPrevious.
QVariant propertyValue(const MprisPlayerProperties& properties, const QVariantMap& metadata, std::string_view name)
{
    if (name == "PlaybackStatus")
        return dbusText(properties.playbackStatus);
    if (name == "Metadata")
        return metadata;
    if (name == "CanPlay")
        return properties.canPlay;
    if (name == "CanPause")
        return properties.canPause;
    if (name == "CanGoNext")
        return properties.canGoNext;
    return properties.canGoPrevious; // "CanGoPrevious", the last name changedPlayerProperties gives
}

} // namespace

// position_ starts at 0 with rate 0. Constructing artworkFiles_ already sweeps abandoned artwork
// folders in the chosen parent.
MprisNowPlayingCenter::MprisNowPlayingCenter(QDBusConnection connection, Options options, const MonotonicClock& clock)
    : connection_(std::move(connection)),
      options_(std::move(options)),
      clock_(clock),
      position_{0, 0, clock.now()},
      artworkFiles_(options_.artworkParent.value_or(ArtworkFileStore::defaultParent())),
      artworkQueue_(std::make_unique<SerialQueue>("io.quorvane.Sorrelkin.ArtworkFiles"))
{
    // Parented to this object and reached through it, so no pointer is kept.
    new MprisRootAdaptor(this, dbusText(options_.identity), dbusText(options_.desktopEntry));
    playerAdaptor_ = new MprisPlayerAdaptor(*this);
    // Seeding announced_ means the first announce sends only what changed after construction.
    announced_ = current_;
    // Runs after both adaptors exist, because ExportAdaptors publishes the adaptors present at
    // registration.
    registerOnBus();
}

MprisNowPlayingCenter::~MprisNowPlayingCenter()
{
    // busName_ is empty when no name was ever obtained, so there is nothing to release.
    if (!busName_.isEmpty())
        connection_.unregisterService(busName_);
    if (objectRegistered_)
        connection_.unregisterObject(QString::fromLatin1(kMprisObjectPath));
}

void MprisNowPlayingCenter::registerOnBus()
{
    if (!connection_.isConnected()) {
        logWarning("now playing not published: no session bus");
        return;
    }
    objectRegistered_ =
        connection_.registerObject(QString::fromLatin1(kMprisObjectPath), this, QDBusConnection::ExportAdaptors);
    if (!objectRegistered_) {
        logWarning("now playing not published: object path taken");
        return;
    }
    const QString preferred = dbusText(options_.serviceName);
    // With the default service name and pid 4242 this gives
    // "org.mpris.MediaPlayer2.tovalune.instance4242".
    const QString perInstance = preferred + QLatin1String(kMprisInstanceSuffix) + QString::number(::getpid());
    // The preferred name is tried first; the first name the bus grants is kept.
    for (const QString& name : {preferred, perInstance}) {
        if (connection_.registerService(name)) {
            busName_ = name;
            return;
        }
    }
    logWarning("now playing not published: bus name refused");
}

void MprisNowPlayingCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info)
{
    // One timestamp serves both the jump test and the new anchor.
    const std::chrono::nanoseconds now = clock_.now();
    const PlaybackPositionAnchor next =
        info ? PlaybackPositionAnchor{info->elapsedPlaybackTime, info->playbackRate, now}
             : PlaybackPositionAnchor{0, 0, now};
    // The flag survives until the next announce, so several jumps in one turn still give a single
    // Seeked.
    if (isPositionJump(position_, next))
        seekedPending_ = true;
    position_ = next;

    if (!info) {
        // Bumps the generation, so a write still in flight is discarded when it returns.
        replaceArtwork(nullptr);
        current_.metadata.reset();
        scheduleAnnouncement();
        return;
    }
    replaceArtwork(info->artwork);
    MprisMetadata metadata;
    // The id stays the same while isSameTrack holds, so clients see an update instead of a new
    // track. Otherwise it counts up: /io/quorvane/Sorrelkin/Track/1, then …/2.
    metadata.trackId = isSameTrack(current_.metadata, *info)
                           ? current_.metadata->trackId
                           : kMprisTrackIdPrefix + std::to_string(nextTrackNumber_++);
    metadata.title = std::move(info->title);
    metadata.artist = std::move(info->artist);
    metadata.album = std::move(info->albumTitle);
    // Set only when this picture's file is already written. replaceArtwork has just reset it if
    // the picture changed, and artworkWritten fills artUrl in later.
    if (shownArtworkFile_)
        metadata.artUrl = fileUrl(*shownArtworkFile_);
    current_.metadata = std::move(metadata);
    scheduleAnnouncement();
}

void MprisNowPlayingCenter::setPlaybackState(NowPlayingPlaybackState state)
{
    current_.playbackStatus = std::string(mprisPlaybackStatus(state));
    scheduleAnnouncement();
}

void MprisNowPlayingCenter::setCommandEnabled(RemoteCommand command, bool enabled)
{
    // All four can* flags are recomputed together, so enabling one command never leaves another
    // flag stale.
    targets_.setEnabled(command, enabled);
    refreshCommandProperties();
}

RemoteCommandTarget MprisNowPlayingCenter::addCommandTarget(RemoteCommand command, std::function<void()> handler)
{
    const RemoteCommandTarget target = targets_.add(command, std::move(handler));
    refreshCommandProperties();
    return target;
}

void MprisNowPlayingCenter::removeCommandTarget(RemoteCommand command, RemoteCommandTarget target)
{
    targets_.remove(command, target);
    refreshCommandProperties();
}

QVariantMap MprisNowPlayingCenter::metadataMap() const
{
    QVariantMap map;
    if (!current_.metadata)
        return map;
    const MprisMetadata& metadata = *current_.metadata;
    // MPRIS requires the track id as an object path, not as a string.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(QString::fromStdString(metadata.trackId))));
    // Station text, shown as one line by desktop widgets: no control reaches them.
    map.insert(QStringLiteral("xesam:title"), dbusText(text::replacingControlCodes(metadata.title)));
    // xesam:artist is a list of strings; here it always holds exactly one.
    map.insert(QStringLiteral("xesam:artist"), QStringList{dbusText(text::replacingControlCodes(metadata.artist))});
    map.insert(QStringLiteral("xesam:album"), dbusText(text::replacingControlCodes(metadata.album)));
    if (!metadata.artUrl.empty())
        map.insert(QStringLiteral("mpris:artUrl"), QString::fromStdString(metadata.artUrl));
    return map;
}

std::int64_t MprisNowPlayingCenter::positionMicroseconds() const
{
    // Extrapolated from the anchor at the current time, so it moves on without new updates.
    return position_.microsecondsAt(clock_.now());
}

void MprisNowPlayingCenter::runCommand(RemoteCommand command)
{
    // Queued so the handlers run after the D-Bus call has returned and never re-enter the adaptor.
    for (auto& handler : targets_.handlersToRun(command))
        QMetaObject::invokeMethod(this, std::move(handler), Qt::QueuedConnection);
}

void MprisNowPlayingCenter::refuseCurrentCall(QDBusError::ErrorType error, const QString& text)
{
    // Outside an adaptor's method there is no call to answer, so nothing happens.
    if (calledFromDBus())
        sendErrorReply(error, text);
}

void MprisNowPlayingCenter::replaceArtwork(const std::shared_ptr<const NowPlayingArtwork>& artwork)
{
    // Compares the shared pointers themselves, not the image contents: the same object means no
    // new file.
    if (artwork == shownArtwork_)
        return;
    // Not deleted yet, because the desktop may still read the old URL; announce deletes it after
    // the successor is sent.
    if (shownArtworkFile_)
        staleArtworkFiles_.push_back(*shownArtworkFile_);
    shownArtworkFile_.reset();
    shownArtwork_ = artwork;
    const std::uint64_t generation = ++artworkGeneration_;
    if (!artwork)
        return;
    // Encoding a large picture takes longer than a frame: never on the main thread. The
    // queue is joined before this object goes, so the result always finds it.
    artworkQueue_->async([this, image = artwork->image, generation] {
        // Runs on the queue thread with its own copy of the image. Only the result crosses back,
        // queued to the main thread.
        std::optional<std::filesystem::path> file = artworkFiles_.write(image);
        QMetaObject::invokeMethod(
            this, [this, generation, file = std::move(file)] { artworkWritten(generation, file); },
            Qt::QueuedConnection);
    });
}

void MprisNowPlayingCenter::artworkWritten(std::uint64_t generation, std::optional<std::filesystem::path> file)
{
    // Each replacement bumps artworkGeneration_, so a mismatch means a newer picture superseded
    // this one.
    if (generation != artworkGeneration_) {
        // Replaced while it was written: nobody was told of it.
        if (file)
            artworkFiles_.remove(*file);
        return;
    }
    shownArtworkFile_ = std::move(file);
    // A failed write, or metadata cleared meanwhile, leaves nothing to point artUrl at.
    if (!shownArtworkFile_ || !current_.metadata)
        return;
    current_.metadata->artUrl = fileUrl(*shownArtworkFile_);
    scheduleAnnouncement();
}

void MprisNowPlayingCenter::refreshCommandProperties()
{
    current_.canPlay = targets_.isAvailable(RemoteCommand::play);
    current_.canPause = targets_.isAvailable(RemoteCommand::pause);
    current_.canGoNext = targets_.isAvailable(RemoteCommand::nextTrack);
    current_.canGoPrevious = targets_.isAvailable(RemoteCommand::previousTrack);
    scheduleAnnouncement();
}

void MprisNowPlayingCenter::scheduleAnnouncement()
{
    // Coalesces any number of changes in one turn into a single announce.
    if (announcementScheduled_)
        return;
    announcementScheduled_ = true;
    QMetaObject::invokeMethod(this, &MprisNowPlayingCenter::announce, Qt::QueuedConnection);
}

void MprisNowPlayingCenter::announce()
{
    // Cleared first, so a change made during announce queues another one.
    announcementScheduled_ = false;
    const std::vector<std::string_view> changed = changedPlayerProperties(announced_, current_);
    if (!changed.empty() && objectRegistered_) {
        const QVariantMap metadata = metadataMap();
        QVariantMap values;
        for (std::string_view name : changed)
            values.insert(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                          propertyValue(current_, metadata, name));
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kMprisObjectPath),
                                                         QString::fromLatin1(kPropertiesInterface),
                                                         QStringLiteral("PropertiesChanged"));
        // The arguments are the interface, the changed values and an empty invalidated list.
        signal << QString::fromLatin1(kMprisPlayerInterface) << values << QStringList();
        connection_.send(signal);
    }
    // Updated even when nothing could be sent, so the same difference is not computed again.
    announced_ = current_;
    if (seekedPending_) {
        seekedPending_ = false;
        Q_EMIT playerAdaptor_->Seeked(positionMicroseconds());
    }
    // The properties just sent no longer name these files.
    for (const auto& file : staleArtworkFiles_)
        artworkFiles_.remove(file);
    staleArtworkFiles_.clear();
}

} // namespace tovalune::platform
