#include "playback/stream/request_head_reader.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace tovalune::stream {

namespace {

// The request head is read in blocks of this size...
constexpr std::size_t requestReadBytes = 4096;
// ...until it holds more than this many bytes; a player's request is far smaller, and
// what was read by then is parsed as it is.
constexpr std::size_t maxRequestHeadBytes = 32767;

constexpr std::uint8_t headTerminator[] = {'\r', '\n', '\r', '\n'};

}  // namespace

RequestHeadReader::Progress RequestHeadReader::readAvailable(int socket) {
  while (collected_.size() <= maxRequestHeadBytes) {
    const std::size_t searchFrom = collected_.size() >= 3 ? collected_.size() - 3 : 0;
    const std::size_t before = collected_.size();
    collected_.resize(before + requestReadBytes);
    const ssize_t received = ::recv(socket, collected_.data() + before, requestReadBytes, MSG_DONTWAIT);
    const int error = errno;
    collected_.resize(before + static_cast<std::size_t>(std::max<ssize_t>(received, 0)));
    if (received == 0) return Progress::failed;
    if (received < 0) {
      if (error == EINTR) continue;
      return error == EAGAIN || error == EWOULDBLOCK ? Progress::waiting : Progress::failed;
    }
    const auto begin = collected_.begin() + static_cast<std::ptrdiff_t>(searchFrom);
    if (std::search(begin, collected_.end(), std::begin(headTerminator), std::end(headTerminator)) !=
        collected_.end()) {
      return Progress::complete;
    }
  }
  return Progress::complete;
}

}  // namespace tovalune::stream
