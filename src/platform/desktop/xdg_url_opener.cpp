#include "platform/desktop/xdg_url_opener.h"

#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tovalune::platform {

namespace {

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

// Hands one answer to the caller, the first one given; later ones are dropped. The caller
// hears it in a main-thread job of its own, and not at all once the opener is gone.
class OneAnswer {
public:
    OneAnswer(QObject& opener, std::function<void(bool)> receiver)
        : opener_(&opener), receiver_(std::move(receiver))
    {
    }

    void give(bool value)
    {
        if (std::exchange(given_, true) || !receiver_ || !opener_)
            return;
        QMetaObject::invokeMethod(
            opener_.data(), [receiver = std::move(receiver_), value] { receiver(value); }, Qt::QueuedConnection);
    }

private:
    QPointer<QObject> opener_;
    std::function<void(bool)> receiver_;
    bool given_ = false;
};

// Our environment without the activation token we were started with: that one is spent.
// Only a token handed over with a request (a notification's action) may travel.
QProcessEnvironment childEnvironment(const std::optional<std::string>& activationToken)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    if (activationToken && !activationToken->empty()) {
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromStdString(*activationToken));
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromStdString(*activationToken));
    }
    return environment;
}

// A child process owned by `opener`, with nothing to read from; deleted once it has ended.
QProcess* makeChild(QObject& opener, const QString& program, const QStringList& arguments,
                    const std::optional<std::string>& activationToken)
{
    auto* process = new QProcess(&opener);
    process->setProgram(program);
    // A list, no shell: a link cannot become a command.
    process->setArguments(arguments);
    process->setProcessEnvironment(childEnvironment(activationToken));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return process;
}

// A failure to start ends in no finished signal of its own.
void whenNotStarted(QProcess& process, const std::shared_ptr<OneAnswer>& answer)
{
    QObject::connect(&process, &QProcess::errorOccurred, &process,
                     [answer, &process](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         answer->give(false);
                         process.deleteLater();
                     });
}

} // namespace

XdgUrlOpener::XdgUrlOpener() : XdgUrlOpener(Options{}) {}

XdgUrlOpener::XdgUrlOpener(Options options, QObject* parent) : QObject(parent), options_(options) {}

XdgUrlOpener::~XdgUrlOpener()
{
    // QProcess ends a running child when it is deleted with us; its last signals must not
    // reach answers meant for a caller that is going away too.
    for (QProcess* process : findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly))
        QObject::disconnect(process, nullptr, nullptr, nullptr);
}

void XdgUrlOpener::open(const std::string& url, const std::optional<std::string>& activationToken, Completion done)
{
    const auto answer = std::make_shared<OneAnswer>(*this, std::move(done));
    QProcess* process = makeChild(*this, QStringLiteral("xdg-open"), {QString::fromStdString(url)}, activationToken);
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, process, [answer](int exitCode, QProcess::ExitStatus status) {
        answer->give(status == QProcess::NormalExit && exitCode == 0);
    });
    whenNotStarted(*process, answer);
    // Still running: handed over. The child is left to end by itself.
    auto* handOver = new QTimer(process);
    handOver->setSingleShot(true);
    connect(handOver, &QTimer::timeout, process, [answer] { answer->give(true); });
    handOver->start(options_.handOverAfter);
    process->start();
}

void XdgUrlOpener::hasHandler(const std::string& scheme, HandlerAnswer answer)
{
    const auto oneAnswer = std::make_shared<OneAnswer>(*this, std::move(answer));
    if (!isSchemeName(scheme)) {
        oneAnswer->give(false);
        return;
    }
    QProcess* query = makeChild(*this, QStringLiteral("xdg-mime"),
                                {QStringLiteral("query"), QStringLiteral("default"),
                                 QStringLiteral("x-scheme-handler/") + QString::fromStdString(scheme)},
                                std::nullopt);
    connect(query, &QProcess::finished, query, [oneAnswer, query](int exitCode, QProcess::ExitStatus status) {
        oneAnswer->give(status == QProcess::NormalExit && exitCode == 0 &&
                        !query->readAllStandardOutput().trimmed().isEmpty());
    });
    whenNotStarted(*query, oneAnswer);
    auto* limit = new QTimer(query);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, query, [oneAnswer, query] {
        oneAnswer->give(false);
        query->kill();
    });
    limit->start(options_.queryLimit);
    query->start();
}

} // namespace tovalune::platform
