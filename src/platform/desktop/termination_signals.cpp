/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls on the Qt event loop. The handler writes the signal
 * number as one byte into a non-blocking pipe, and a socket notifier on the read end passes each
 * byte to the handler. A single static write end ties the signal handler to the one allowed
 * instance. The destructor restores the earlier handlers before clearing it.
 */
#include "platform/desktop/termination_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tovalune::platform {

namespace {

// The signal handler can reach nothing but a static: the pipe's write end, -1 when no
// instance exists.
std::atomic<int> signalPipeWriteEnd{-1};

extern "C" void writeSignalToPipe(int signalNumber)
{
    // Saves and restores errno, so the interrupted code never sees the write's error.
    const int savedErrno = errno;
    const int fd = signalPipeWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        // Each signal installed here is numbered below 256, so one byte holds it.
        const auto byte = static_cast<unsigned char>(signalNumber);
        // Non-blocking: when the pipe is full, signals are already waiting to be read.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void install(int signalNumber, struct sigaction& previous)
{
    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps interrupted system calls from failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, &previous);
}

} // namespace

struct TerminationSignals::Pipe {
    int readEnd = -1;
    int writeEnd = -1;

    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::system_error(errno, std::generic_category(), "signal pipe");
        readEnd = fds[0];
        writeEnd = fds[1];
    }
    ~Pipe()
    {
        ::close(readEnd);
        ::close(writeEnd);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

TerminationSignals::TerminationSignals(Handler onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)), pipe_(std::make_unique<Pipe>())
{
    int expected = -1;
    // Throws when another instance already holds the write end, leaving the static untouched.
    if (!signalPipeWriteEnd.compare_exchange_strong(expected, pipe_->writeEnd))
        throw std::logic_error("TerminationSignals already exists");

    notifier_ = new QSocketNotifier(pipe_->readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });
    install(SIGTERM, previousTerminate_);
    install(SIGINT, previousInterrupt_);
    install(SIGHUP, previousHangUp_);
}

TerminationSignals::~TerminationSignals()
{
    ::sigaction(SIGTERM, &previousTerminate_, nullptr);
    ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    ::sigaction(SIGHUP, &previousHangUp_, nullptr);
    // Cleared only after the old handlers are back, so none of ours runs against a closed pipe.
    signalPipeWriteEnd.store(-1);
}

void TerminationSignals::readSignals()
{
    unsigned char buffer[16];
    for (;;) {
        // Reads until the non-blocking pipe is empty or fails, so signals that piled up between
        // notifications all reach the handler.
        const ssize_t count = ::read(pipe_->readEnd, buffer, sizeof buffer);
        if (count <= 0)
            return;
        for (ssize_t index = 0; index < count; ++index) {
            if (onSignal_)
                onSignal_(buffer[index]);
        }
    }
}

void ignoreBrokenPipeSignal()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace tovalune::platform
