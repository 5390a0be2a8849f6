/*
 * Loopback test helpers for the proxy. PlayerClient is a blocking TCP client that appends
 * everything it reads to received_ and latches when the proxy closes; the text helpers build
 * requests and split replies into head and body. CallbackRecorder hands the proxy lambdas that
 * each hold a shared_ptr to one mutex-guarded Shared record, so the record outlives a recorder the
 * proxy may still call into. startProxy parses the station URL and starts a server, turning either
 * failure into a test failure and a null result.
 */
#include "proxy_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "support/wait_until.h"

namespace tovalune::stream::testing {

// If the socket or the connect fails, fd_ ends at -1, which isConnected reports and every later
// call then fails on.
PlayerClient::PlayerClient(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) close();
}

PlayerClient::~PlayerClient() { close(); }

// Setting fd_ to -1 makes a second close, including the destructor's, do nothing.
void PlayerClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL makes writing to a closed peer
// an error return instead of SIGPIPE. Zero or an error gives false.
bool PlayerClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Half-close: the proxy sees the end of the request while this side can still read the reply.
void PlayerClient::shutdownSending() { ::shutdown(fd_, SHUT_WR); }

// The time left is rounded down to whole milliseconds, so under 1 ms counts as passed. A poll
// timeout or error returns false without latching anything. A recv of 0 or an error latches
// peerClosed_, so every later call returns false at once.
bool PlayerClient::readSome(std::chrono::steady_clock::time_point deadline) {
  if (fd_ < 0 || peerClosed_) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd entry{fd_, POLLIN, 0};
  if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[65536];
  const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
  if (received <= 0) {
    peerClosed_ = true;
    return false;
  }
  received_.append(buffer, static_cast<std::size_t>(received));
  return true;
}

// The duration becomes one absolute end, so all reads share a single budget rather than each
// getting the full deadline. Earlier reads' bytes are part of the result.
std::string PlayerClient::readToEnd(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (readSome(end)) {
  }
  return received_;
}

// May return fewer than `size` bytes; callers check the length themselves.
const std::string& PlayerClient::readAtLeast(std::size_t size, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (received_.size() < size && readSome(end)) {
  }
  return received_;
}

bool PlayerClient::waitForClose(std::chrono::milliseconds deadline) {
  readToEnd(deadline);
  return peerClosed_;
}

// Both sides are lower-cased, and the search needs a preceding CRLF and a colon right after the
// name. So "content-length" matches "\r\nContent-Length: 9", but the status line and header values
// never match.
bool HttpReply::hasHeader(std::string_view name) const {
  std::string lowerHead;
  for (const char c : head) lowerHead += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string lowerName;
  for (const char c : name) lowerName += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowerHead.find("\r\n" + lowerName + ":") != std::string::npos;
}

// The head keeps the 4 bytes of the blank line. Without a blank line, all the text is the head and
// the body is empty.
HttpReply splitReply(const std::string& raw) {
  const std::size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return {raw, {}};
  return {raw.substr(0, end + 4), raw.substr(end + 4)};
}

// Each extra header line must end in its own CRLF; the final "\r\n" makes the blank line.
std::string requestText(std::string_view method, std::string_view target, std::string_view extraHeaders) {
  return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
         std::string(extraHeaders) + "\r\n";
}

std::string localTarget(const net::Url& localURL) { return localURL.requestTarget(); }

// One fresh connection per call; it reads until the proxy closes or kClientDeadline passes.
HttpReply fetchThroughProxy(const StreamProxyServer& server, std::string_view target, std::string_view extraHeaders) {
  PlayerClient client(*server.localURL().port());
  EXPECT_TRUE(client.isConnected());
  EXPECT_TRUE(client.send(requestText("GET", target, extraHeaders)));
  return splitReply(client.readToEnd());
}

void CallbackRecorder::Shared::add(std::string event) {
  std::lock_guard lock(mutex);
  events.push_back(std::move(event));
}

StreamProxyCallbacks CallbackRecorder::callbacks() {
  StreamProxyCallbacks callbacks;
  // The title is stored under the lock, which is released before add because add takes the same
  // non-recursive mutex. A missing title is logged as "-".
  callbacks.onMetadata = [shared = shared_](const std::optional<std::string>& title) {
    {
      std::lock_guard lock(shared->mutex);
      shared->titles.push_back(title);
    }
    shared->add("metadata " + title.value_or("-"));
  };
  callbacks.onStreamName = [shared = shared_](const std::string& name) { shared->add("streamName " + name); };
  // Locks directly instead of calling add, so the check and the push happen as one step. Repeated
  // calls of connection 1 stay one "audio 1" event; a call from connection 2 in between starts a
  // new one.
  callbacks.onAudio = [shared = shared_](ByteView audio, std::int64_t connectionID) {
    std::lock_guard lock(shared->mutex);
    shared->audio[connectionID] += asText(audio);
    const std::string event = "audio " + std::to_string(connectionID);
    if (shared->events.empty() || shared->events.back() != event) shared->events.push_back(event);
  };
  callbacks.onContentType = [shared = shared_](const std::optional<std::string>& contentType,
                                               StreamCaptureResourceKind kind, std::int64_t connectionID) {
    // For example "contentType audio/mpeg continuous 1".
    shared->add("contentType " + contentType.value_or("-") + " " + kindName(kind) + " " + std::to_string(connectionID));
  };
  callbacks.onResourceComplete = [shared = shared_](std::int64_t connectionID, bool endedAtEndOfStream) {
    shared->add("complete " + std::to_string(connectionID) + " " + (endedAtEndOfStream ? "true" : "false"));
  };
  return callbacks;
}

// Returns a copy, so callers iterate without the lock while callbacks keep arriving.
std::vector<std::string> CallbackRecorder::events() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->events;
}

std::string CallbackRecorder::audio(std::int64_t connectionID) const {
  std::lock_guard lock(shared_->mutex);
  const auto found = shared_->audio.find(connectionID);
  // An unknown connection gives an empty string.
  return found == shared_->audio.end() ? std::string() : found->second;
}

std::vector<std::optional<std::string>> CallbackRecorder::titles() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->titles;
}

// Polls a fresh copy each round; the event may appear anywhere in the list, not only last.
bool CallbackRecorder::waitForEvent(const std::string& event, std::chrono::milliseconds deadline) const {
  return test::waitUntil(
      [&] {
        const auto all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
      },
      deadline);
}

bool CallbackRecorder::waitForAudio(std::int64_t connectionID, std::size_t bytes, std::chrono::milliseconds deadline) const {
  return test::waitUntil([&] { return audio(connectionID).size() >= bytes; }, deadline);
}

// The names appear in recorded contentType events; "?" covers values outside the listed ones.
std::string kindName(StreamCaptureResourceKind kind) {
  switch (kind) {
    case StreamCaptureResourceKind::continuous:
      return "continuous";
    case StreamCaptureResourceKind::hlsInitialization:
      return "hlsInitialization";
    case StreamCaptureResourceKind::hlsMedia:
      return "hlsMedia";
  }
  return "?";
}

std::unique_ptr<StreamProxyServer> startProxy(const std::string& upstreamURL, StreamProxyCallbacks callbacks,
                                              StreamProxyLimits limits) {
  // Null is returned, with a failure recorded, when the URL does not parse or the server does not
  // start; the start error's message goes into the failure text.
  const auto url = net::Url::parse(upstreamURL);
  EXPECT_TRUE(url.has_value()) << upstreamURL;
  if (!url) return nullptr;
  auto started = StreamProxyServer::startWithLimits(*url, std::move(callbacks), limits);
  EXPECT_TRUE(started.server) << (started.error ? started.error->message() : "");
  return std::move(started.server);
}

}  // namespace tovalune::stream::testing
