/*
 * Opens a loopback TCP connection, sends one HTTP/1.1 GET, and starts a reader thread that polls
 * for data and discards it. The thread ends when the peer closes, on a read error, or when the
 * destructor sets stopping_ and joins it.
 */
#include "support/draining_player.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tovalune::test {

DrainingPlayer::DrainingPlayer(int port, const std::string& target, const std::string& hostHeader) {
    fd_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nAccept: */*\r\n\r\n";
    // connected_ stays true only if both connect and a complete send succeeded; MSG_NOSIGNAL keeps
    // a closed peer from raising SIGPIPE.
    connected_ = connected_ && ::send(fd_.get(), request.data(), request.size(), MSG_NOSIGNAL) ==
                                   static_cast<ssize_t>(request.size());
    // The thread starts even when not connected; drain() then returns at once.
    reader_ = std::thread([this] { drain(); });
}

DrainingPlayer::~DrainingPlayer() {
    stopping_ = true;
    reader_.join();
}

void DrainingPlayer::drain() {
    char buffer[16'384];
    while (connected_ && !stopping_) {
        pollfd entry{.fd = fd_.get(), .events = POLLIN, .revents = 0};
        // The 20 ms poll timeout bounds how long the destructor's join waits for the loop to
        // notice stopping_.
        if (::poll(&entry, 1, 20) <= 0) {
            continue;
        }
        // Zero (the peer closed) or an error ends draining for good.
        if (::recv(fd_.get(), buffer, sizeof buffer, 0) <= 0) {
            return;
        }
    }
}

}  // namespace tovalune::test
