/*
 * Keeps the identity and desktop entry that the root interface reports, attached to `object` as
 * its Qt child.
 */
#include "platform/mpris/mpris_root_adaptor.h"

#include <utility>

namespace tovalune::platform {

MprisRootAdaptor::MprisRootAdaptor(QObject* object, QString identity, QString desktopEntry)
    : QDBusAbstractAdaptor(object), identity_(std::move(identity)), desktopEntry_(std::move(desktopEntry))
{
}

} // namespace tovalune::platform
