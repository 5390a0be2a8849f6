/*
 * Implements the per-connection socket layer: an eventfd stop signal, a poll helper that waits on
 * one socket plus that signal until a deadline, and a Transport that reads, writes and closes a
 * non-blocking socket, plain or through OpenSSL. Each blocking Transport step makes a non-blocking
 * attempt and, when it would block, waits through waitForSocket for the events that attempt needs,
 * then retries, so raising the stop signal ends any wait. Closing is graceful (finishSending, then
 * drainAndClose) or abortive (reset, optionally after waitUntilSent).
 */
#include "support/loopback_transport.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tovalune::test {

namespace {

// How often waitUntilSent looks at the send queue; the kernel offers no event for "queue drained".
constexpr auto kSendQueuePollInterval = std::chrono::milliseconds(1);

// Turns a deadline into a poll timeout: -1 (forever) for Deadline::max(), 0 once it has passed,
// otherwise the remaining milliseconds rounded up and clamped to int. For example, 2.3 ms left
// gives 3, so poll does not wake just before the deadline.
int pollTimeout(Deadline deadline)
{
    if (deadline == Deadline::max()) {
        return -1;
    }
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (remaining.count() <= 0) {
        return 0;
    }
    return static_cast<int>(std::min<std::int64_t>(remaining.count(), std::numeric_limits<int>::max()));
}

} // namespace

// The counter starts at 0, so the fd stays unreadable until raise(); EFD_NONBLOCK keeps raise()
// from ever blocking.
StopSignal::StopSignal() : eventFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!eventFd_) {
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    }
}

// Only adds to the counter and nothing here reads it back, so once raised the fd stays readable
// for every later poll; repeated raises are harmless.
void StopSignal::raise()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(eventFd_.get(), &one, sizeof one);
}

bool StopSignal::isRaised() const
{
    pollfd entry{eventFd_.get(), POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

WaitResult waitForSocket(int fd, short events, const StopSignal& stop, Deadline deadline)
{
    while (true) {
        // Rebuilt on each pass so revents start clear; the stop entry is checked first, so stop
        // wins when both fds are signalled.
        pollfd entries[2] = {{stop.fd(), POLLIN, 0}, {fd, events, 0}};
        const int result = ::poll(entries, 2, pollTimeout(deadline));
        if (result < 0) {
            // Retries with a freshly computed timeout.
            if (errno == EINTR) {
                continue;
            }
            return WaitResult::failed;
        }
        if (entries[0].revents != 0) {
            return WaitResult::stopped;
        }
        // A timeout clamped to int max can expire before the deadline, so the loop only reports
        // timedOut once the clock confirms it.
        if (result == 0) {
            if (SteadyClock::now() >= deadline) {
                return WaitResult::timedOut;
            }
            continue;
        }
        // Hang-up is reported only to callers that asked for POLLRDHUP; for other events HUP/ERR
        // fall through to ready, so the next read or write sees the error.
        if ((events & POLLRDHUP) != 0 && (entries[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            return WaitResult::hungUp;
        }
        return WaitResult::ready;
    }
}

Transport::Transport(UniqueFd socket, SSL_CTX* tlsContext, const StopSignal& stop)
    : socket_(std::move(socket)), stop_(stop)
{
    if (tlsContext != nullptr) {
        ssl_.reset(SSL_new(tlsContext));
        requireOpenSsl(ssl_ != nullptr, "SSL_new");
        requireOpenSsl(SSL_set_fd(ssl_.get(), socket_.get()) == 1, "SSL_set_fd");
    }
}

bool Transport::handshake(Deadline deadline)
{
    if (!ssl_) {
        return true;
    }
    while (true) {
        // Empties this thread's OpenSSL error queue so SSL_get_error reflects only this call.
        ERR_clear_error();
        const int result = SSL_accept(ssl_.get());
        if (result == 1) {
            return true;
        }
        const int error = SSL_get_error(ssl_.get(), result);
        short events = 0;
        if (error == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else {
            ERR_clear_error();
            return false;
        }
        // Stop, time-out, hang-up or poll failure all count as a failed handshake.
        if (waitForSocket(socket_.get(), events, stop_, deadline) != WaitResult::ready) {
            return false;
        }
    }
}

std::ptrdiff_t Transport::read(char* buffer, std::size_t size, Deadline deadline)
{
    while (true) {
        short events = POLLIN;
        if (ssl_) {
            ERR_clear_error();
            std::size_t count = 0;
            const int result = SSL_read_ex(ssl_.get(), buffer, size, &count);
            if (result == 1) {
                return static_cast<std::ptrdiff_t>(count);
            }
            const int error = SSL_get_error(ssl_.get(), result);
            // The peer's close_notify maps to 0, like an orderly end of a plain stream.
            if (error == SSL_ERROR_ZERO_RETURN) {
                return 0;
            }
            // SSL_read can need to send first, so the wait switches to POLLOUT.
            if (error == SSL_ERROR_WANT_WRITE) {
                events = POLLOUT;
            } else if (error != SSL_ERROR_WANT_READ) {
                ERR_clear_error();
                return -1;
            }
        } else {
            const ssize_t result = ::recv(socket_.get(), buffer, size, 0);
            if (result >= 0) {
                return result;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return -1;
            }
        }
        if (waitForSocket(socket_.get(), events, stop_, deadline) != WaitResult::ready) {
            return -1;
        }
    }
}

bool Transport::writeAll(std::string_view bytes, Deadline deadline)
{
    while (!bytes.empty()) {
        // Checked on every pass because a send that finds buffer room never polls, so an endless
        // body would otherwise never notice stop.
        if (stop_.isRaised()) {
            return false;
        }
        short events = POLLOUT;
        if (ssl_) {
            ERR_clear_error();
            std::size_t count = 0;
            const int result = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &count);
            if (result == 1) {
                bytes.remove_prefix(count);
                continue;
            }
            const int error = SSL_get_error(ssl_.get(), result);
            if (error == SSL_ERROR_WANT_READ) {
                events = POLLIN;
            } else if (error != SSL_ERROR_WANT_WRITE) {
                ERR_clear_error();
                return false;
            }
        } else {
            // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that
            // would kill the test process.
            const ssize_t result = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (result >= 0) {
                bytes.remove_prefix(static_cast<std::size_t>(result));
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return false;
            }
        }
        if (waitForSocket(socket_.get(), events, stop_, deadline) != WaitResult::ready) {
            return false;
        }
    }
    return true;
}

WaitResult Transport::waitForHangUp(Deadline deadline)
{
    return waitForSocket(socket_.get(), POLLRDHUP, stop_, deadline);
}

bool Transport::waitUntilSent(Deadline deadline)
{
    while (true) {
        int queued = 0;
        // SIOCOUTQ counts bytes still queued or unacknowledged; if the ioctl fails the data is
        // treated as sent.
        if (::ioctl(socket_.get(), SIOCOUTQ, &queued) != 0 || queued == 0) {
            return true;
        }
        // Sleeps one interval on the stop fd, so a raised stop or a passed deadline ends the wait
        // with false.
        pollfd entry{stop_.fd(), POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(kSendQueuePollInterval.count())) != 0 ||
            SteadyClock::now() >= deadline) {
            return false;
        }
    }
}

void Transport::finishSending()
{
    if (!socket_) {
        return;
    }
    if (ssl_) {
        ERR_clear_error();
        SSL_shutdown(ssl_.get()); // queues close_notify; the peer's answer is not awaited
        ERR_clear_error();
    }
    ::shutdown(socket_.get(), SHUT_WR);
}

void Transport::drainAndClose(Deadline lingerDeadline)
{
    if (!socket_) {
        return;
    }
    char sink[4096];
    // Only POLLIN is asked for, so a peer's close shows as ready and recv returns 0; stop or the
    // linger deadline also ends draining.
    while (waitForSocket(socket_.get(), POLLIN, stop_, lingerDeadline) == WaitResult::ready) {
        const ssize_t result = ::recv(socket_.get(), sink, sizeof sink, 0);
        if (result == 0 || (result < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            break;
        }
    }
    // The SSL object is freed before the descriptor it was bound to is closed.
    ssl_.reset();
    socket_.reset();
}

void Transport::reset()
{
    if (!socket_) {
        return;
    }
    // Linger on with a zero time-out makes close drop unsent data and send RST instead of FIN.
    const linger abortive{1, 0};
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ssl_.reset();
    socket_.reset();
}

} // namespace tovalune::test
