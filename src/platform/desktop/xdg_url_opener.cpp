#include "platform/desktop/xdg_url_opener.h"

#include <QProcess>
#include <QString>

namespace tovalune::platform {

namespace {

// xdg-mime only reads a few small files; a hanging one must not hold the menu.
constexpr int kQueryTimeoutMilliseconds = 2000;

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
    // One argument, no shell: the link cannot become a command.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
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
