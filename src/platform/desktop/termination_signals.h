#pragma once

// Turns SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl+C, a closed terminal) into a call on the main thread, so that
// the program quits the same orderly way as through its Quit command. The signal handler
// only writes the signal's number to a pipe; a socket notifier reads it on the main thread.
// One instance at a time; it restores the previous handlers when it goes.

#include <QObject>

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tovalune::platform {

class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(int signalNumber)>;

    // Needs a QCoreApplication; call on its thread. Throws std::system_error when the pipe
    // cannot be made and std::logic_error when another instance exists.
    explicit TerminationSignals(Handler onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    struct Pipe;

    void readSignals();

    Handler onSignal_;
    std::unique_ptr<Pipe> pipe_;
    QSocketNotifier* notifier_ = nullptr; // child of this object
    struct sigaction previousTerminate_ {};
    struct sigaction previousInterrupt_ {};
    struct sigaction previousHangUp_ {};
};

// Writes to a closed socket or pipe then fail with EPIPE instead of ending the process.
void ignoreBrokenPipeSignal();

} // namespace tovalune::platform
