#include "platform/desktop/xdg_url_opener.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <memory>

namespace tovalune::platform {

namespace {

// xdg-mime only reads a few small files; a hanging one must not hold the menu.
constexpr int kQueryTimeoutMilliseconds = 2000;
// xdg-open normally returns as soon as the application was started. One still running after
// this long runs the application in the foreground itself: the link was handed over.
constexpr int kOpenAnswerMilliseconds = 5000;

bool isSchemeName(const std::string& scheme)
{
    if (scheme.empty())
        return false;
    for (const char character : scheme) {
        const bool allowed = (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') ||
                             character == '+' || character == '-' || character == '.';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

bool XdgUrlOpener::open(const std::string& url)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral("xdg-open"));
    // One argument, no shell: the link cannot become a command.
    process->setArguments({QString::fromStdString(url)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted())
        return false;
    if (process->waitForFinished(kOpenAnswerMilliseconds))
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    // Left running; Qt deletes it once it ends.
    QProcess* running = process.release();
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    running->setParent(QCoreApplication::instance());
    return true;
}

bool XdgUrlOpener::hasHandler(const std::string& scheme)
{
    if (!isSchemeName(scheme))
        return false;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"),
                 QStringLiteral("x-scheme-handler/") + QString::fromStdString(scheme)});
    if (!query.waitForFinished(kQueryTimeoutMilliseconds)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace tovalune::platform
