#pragma once

// Internal to the loopback servers: one accepted socket, plain or TLS, with every wait bounded by
// a deadline and cut short by the server's stop signal. Used by one connection thread only.

#include "support/openssl_handles.h"
#include "support/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace tovalune::test {

using SteadyClock = std::chrono::steady_clock;
using Deadline = SteadyClock::time_point;

// Readable on an eventfd once raised, so every poll of the server wakes at once.
class StopSignal {
public:
    StopSignal();
    void raise();
    bool isRaised() const;
    int fd() const { return eventFd_.get(); }

private:
    UniqueFd eventFd_;
};

enum class WaitResult { ready, stopped, hungUp, timedOut, failed };

// Waits for `events` on `fd`, the stop signal or the deadline. POLLHUP/POLLERR count as ready so
// that the following read or write sees the condition.
WaitResult waitForSocket(int fd, short events, const StopSignal& stop, Deadline deadline);

class Transport {
public:
    // `tlsContext` null: plain TCP. The socket must be non-blocking.
    Transport(UniqueFd socket, SSL_CTX* tlsContext, const StopSignal& stop);

    bool handshake(Deadline deadline); // true at once without TLS
    // > 0: bytes read; 0: orderly end of stream; -1: error, stop or time-out.
    std::ptrdiff_t read(char* buffer, std::size_t size, Deadline deadline);
    bool writeAll(std::string_view bytes, Deadline deadline);
    // Returns when the peer hangs up (hungUp), the server stops (stopped) or at the deadline.
    WaitResult waitForHangUp(Deadline deadline);
    // Waits until the kernel has no unsent or unacknowledged bytes left, so a reset loses nothing.
    bool waitUntilSent(Deadline deadline);

    // Graceful close, first half: close_notify (TLS) and FIN; nothing more is sent.
    void finishSending();
    // Second half: reads and drops what the peer still sends until it closes or `lingerDeadline`,
    // so that unread request bytes cannot turn the close into a reset; then closes.
    void drainAndClose(Deadline lingerDeadline);
    // RST: SO_LINGER with a zero time-out, then close.
    void reset();

    bool isOpen() const { return socket_.isValid(); }

private:
    UniqueFd socket_;
    SslPtr ssl_;
    const StopSignal& stop_;
};

} // namespace tovalune::test
