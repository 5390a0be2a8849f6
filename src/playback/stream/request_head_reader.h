#pragma once

// Collects a player's request head from a non-blocking socket without waiting: the proxy
// reads heads in its accept loop and gives a connection a thread only once its head is in.

#include "playback/stream/bytes.h"

namespace tovalune::stream {

class RequestHeadReader {
 public:
  enum class Progress {
    complete,  // the blank line arrived, or more than a head may hold: parse what was read
    waiting,   // nothing more to read yet
    failed,    // the peer closed or the socket failed before the head was complete
  };

  // Reads what the socket holds now.
  Progress readAvailable(int socket);

  Bytes take() { return std::move(collected_); }

 private:
  Bytes collected_;
};

}  // namespace tovalune::stream
