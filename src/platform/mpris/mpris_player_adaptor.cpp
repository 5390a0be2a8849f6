/*
 * Serves the MPRIS player interface on D-Bus by reading each changeable property from the centre
 * it was built on and passing each transport method on to that centre's runCommand. The adaptor
 * keeps no state of its own beyond the reference to the centre, so a property read always reflects
 * the centre's values at that moment.
 */
#include "platform/mpris/mpris_player_adaptor.h"

#include "platform/mpris/mpris_now_playing_center.h"

#include <QDBusError>

namespace tovalune::platform {

// The centre becomes the adaptor's Qt parent, so the adaptor is attached to it and destroyed with
// it, and the reference therefore outlives the adaptor.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisNowPlayingCenter& center) : QDBusAbstractAdaptor(&center), center_(center) {}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return QString::fromStdString(center_.properties().playbackStatus);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return center_.metadataMap();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return center_.positionMicroseconds();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return center_.properties().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return center_.properties().canGoPrevious;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return center_.properties().canPlay;
}

bool MprisPlayerAdaptor::canPause() const
{
    return center_.properties().canPause;
}

void MprisPlayerAdaptor::Next()
{
    center_.runCommand(RemoteCommand::nextTrack);
}

void MprisPlayerAdaptor::Previous()
{
    center_.runCommand(RemoteCommand::previousTrack);
}

void MprisPlayerAdaptor::Pause()
{
    center_.runCommand(RemoteCommand::pause);
}

void MprisPlayerAdaptor::PlayPause()
{
    center_.runCommand(RemoteCommand::togglePlayPause);
}

void MprisPlayerAdaptor::Stop()
{
    center_.runCommand(RemoteCommand::pause);
}

void MprisPlayerAdaptor::Play()
{
    center_.runCommand(RemoteCommand::play);
}

// Accepted and ignored, as is SetPosition: CanSeek reads false and Seeked is never emitted here.
void MprisPlayerAdaptor::Seek(qlonglong) {}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong) {}

void MprisPlayerAdaptor::OpenUri(const QString&)
{
    // Unlike the ignored calls above, this one asks the centre to answer the caller with a
    // NotSupported D-Bus error instead of an empty reply.
    center_.refuseCurrentCall(QDBusError::NotSupported, QStringLiteral("Opening addresses is not supported"));
}

} // namespace tovalune::platform
