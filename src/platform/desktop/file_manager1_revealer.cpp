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

void FileManager1Revealer::reveal(const std::filesystem::path& file, Completion done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    // No activation token: the file manager brings its window forward as it sees fit.
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        const bool shown = !w->isError();
        w->deleteLater();
        if (done)
            done(shown);
    });
}

} // namespace tovalune::platform
