/*
 * Reveals a file through an asynchronous FileManager1 ShowItems call on the given bus. A watcher
 * owned by the revealer reports to `done` whether the call returned without a D-Bus error.
 */
#include "platform/desktop/file_manager1_revealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>

namespace tovalune::platform {

FileManager1Revealer::FileManager1Revealer(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus))
{
}

void FileManager1Revealer::reveal(const std::filesystem::path& file, const std::optional<std::string>& activationToken,
                                  Completion done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    // Without a token, an empty startup id is sent.
    call << QStringList{uri} << QString::fromStdString(activationToken.value_or(std::string()));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        // Success means only that the call returned without error.
        const bool shown = !w->isError();
        // Deferred, because this runs inside the watcher's finished signal.
        w->deleteLater();
        if (done)
            done(shown);
    });
}

} // namespace tovalune::platform
