#pragma once

// The player's side of a local stream proxy in tests: requests a target from a loopback
// port and reads whatever comes, throwing it away, until destroyed.

#include <atomic>
#include <string>
#include <thread>

#include "support/unique_fd.h"

namespace tovalune::test {

class DrainingPlayer {
public:
    // `hostHeader` as the Host header wants it, e.g. "127.0.0.1:8000".
    DrainingPlayer(int port, const std::string& target, const std::string& hostHeader);
    ~DrainingPlayer();

    DrainingPlayer(const DrainingPlayer&) = delete;
    DrainingPlayer& operator=(const DrainingPlayer&) = delete;

    bool isConnected() const { return connected_; }

private:
    void drain();

    UniqueFd fd_;
    bool connected_ = false;
    std::atomic<bool> stopping_ = false;
    std::thread reader_;
};

}  // namespace tovalune::test
