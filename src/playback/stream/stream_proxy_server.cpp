#include "playback/stream/stream_proxy_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "concurrency/thread_name.h"
#include "playback/stream/proxy_routing.h"
#include "playback/stream/proxy_token.h"
#include "playback/stream/request_head_reader.h"
#include "playback/stream/response_head.h"
#include "playback/stream/socket_io.h"
#include "playback/stream/stream_proxy_connection.h"
#include "playback/stream/unique_fd.h"
#include "playback/stream/wake_event.h"

namespace tovalune::stream {

namespace {

constexpr int listenBacklog = 128;
// After an accept error that does not go away by itself (no descriptors left), the loop
// waits this long before trying again instead of spinning.
constexpr std::chrono::milliseconds acceptErrorPause{100};

// The player needs a few connections at a time (the stream, playlists, HLS segments);
// a connection beyond this many is someone else's and is closed unserved.
constexpr std::size_t maxConcurrentConnections = 16;
// Accepted sockets whose request head is still due cost a descriptor and no thread. Past
// this many, the oldest is closed: a player sends its head as soon as it has connected.
constexpr std::size_t maxAwaitingHeads = 64;
// Sockets accepted in one go before the heads already waiting are read again.
constexpr std::size_t maxAcceptsPerRound = 16;
// A socket still without a complete request head after this long is closed.
constexpr std::chrono::seconds requestHeadDeadline{5};

constexpr std::string_view acceptThreadLabel = "io.quorvane.Sorrelkin.StreamProxyServer.accept";
constexpr std::string_view connectionThreadLabel = "io.quorvane.Sorrelkin.StreamProxyConnection";

bool isTransientAcceptError(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED || error == EPROTO;
}

StreamProxyStart failure(StreamProxyError::Kind kind, int code) {
  return {nullptr, StreamProxyError{kind, code}};
}

int currentErrno() { return errno != 0 ? errno : EIO; }

using Clock = std::chrono::steady_clock;

}  // namespace

struct StreamProxyServer::AwaitingHead {
  UniqueFd socket;
  RequestHeadReader reader;
  Clock::time_point deadline;
};

std::string StreamProxyError::message() const {
  if (kind == Kind::badURL) return "bad URL";
  return std::generic_category().message(code);
}

struct StreamProxyServer::State {
  State(net::Url upstream, net::Url local, std::shared_ptr<const ProxyContext> sharedContext, UniqueFd listening,
        WakeEvent wake)
      : upstreamURL(std::move(upstream)),
        localURL(std::move(local)),
        context(std::move(sharedContext)),
        listenSocket(std::move(listening)),
        acceptWake(std::move(wake)) {}

  // From a connection's own thread when it has closed.
  void removeConnection(std::int64_t connectionID) {
    std::shared_ptr<StreamProxyConnection> removed;  // released after the lock
    std::lock_guard lock(mutex);
    if (const auto found = connections.find(connectionID); found != connections.end()) {
      removed = std::move(found->second);
      connections.erase(found);
    }
    if (const auto found = threads.find(connectionID); found != threads.end()) {
      finishedThreads.push_back(std::move(found->second));
      threads.erase(found);
    }
  }

  std::vector<std::thread> takeFinishedThreads() {
    std::lock_guard lock(mutex);
    return std::exchange(finishedThreads, {});
  }

  // Running and finished threads in one step, so that none moves from one list to the
  // other unseen in between.
  std::vector<std::thread> takeAllThreads() {
    std::lock_guard lock(mutex);
    std::vector<std::thread> all = std::exchange(finishedThreads, {});
    for (auto& [connectionID, thread] : threads) all.push_back(std::move(thread));
    threads.clear();
    return all;
  }

  const net::Url upstreamURL;
  const net::Url localURL;
  const std::shared_ptr<const ProxyContext> context;
  UniqueFd listenSocket;  // only the accept thread touches it once started
  const WakeEvent acceptWake;

  std::mutex mutex;  // guards everything below
  bool isRunning = true;
  std::int64_t nextConnectionID = 0;
  // Keyed by connection number, never by descriptor: a descriptor number can be reused
  // by a newer connection before an older one's removal runs.
  std::map<std::int64_t, std::shared_ptr<StreamProxyConnection>> connections;
  std::map<std::int64_t, std::thread> threads;  // running connection threads
  std::vector<std::thread> finishedThreads;     // ended, not joined yet
};

StreamProxyStart StreamProxyServer::start(net::Url upstreamURL, StreamProxyCallbacks callbacks) {
  return startWithLimits(std::move(upstreamURL), std::move(callbacks), StreamProxyLimits{});
}

StreamProxyStart StreamProxyServer::startWithLimits(net::Url upstreamURL, StreamProxyCallbacks callbacks,
                                                    StreamProxyLimits limits) {
  const auto token = makeProxyToken();
  if (!token) return failure(StreamProxyError::Kind::system, EIO);

  UniqueFd listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listening.isValid()) return failure(StreamProxyError::Kind::system, currentErrno());
  const int on = 1;
  ::setsockopt(listening.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;  // the system picks a free port for every server
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listening.get(), listenBacklog) != 0) {
    return failure(StreamProxyError::Kind::system, currentErrno());
  }
  socklen_t length = sizeof address;
  if (::getsockname(listening.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return failure(StreamProxyError::Kind::system, currentErrno());
  }

  auto localURL = makeLocalURL(ntohs(address.sin_port), *token, upstreamURL);
  if (!localURL) return failure(StreamProxyError::Kind::badURL, 0);
  auto wake = WakeEvent::create();
  if (!wake) return failure(StreamProxyError::Kind::system, currentErrno());

  auto context = std::make_shared<ProxyContext>(ProxyContext{
      ProxyRoutes{upstreamURL, "/" + *token, localEntryPath(*token, upstreamURL)}, std::move(callbacks), limits});
  auto state = std::make_shared<State>(std::move(upstreamURL), std::move(*localURL), std::move(context),
                                       std::move(listening), std::move(*wake));
  std::unique_ptr<StreamProxyServer> server(new StreamProxyServer(state));
  try {
    server->acceptThread_ = std::thread([state] { acceptLoop(state); });
  } catch (const std::system_error& error) {
    server->stop();
    return failure(StreamProxyError::Kind::system, error.code().value());
  }
  return {std::move(server), std::nullopt};
}

StreamProxyServer::StreamProxyServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

StreamProxyServer::~StreamProxyServer() {
  stop();
  const auto self = std::this_thread::get_id();
  const auto finish = [self](std::thread& thread) {
    if (!thread.joinable()) return;
    if (thread.get_id() == self) {
      thread.detach();  // destroyed from its own callback: it ends by itself
    } else {
      thread.join();
    }
  };
  finish(acceptThread_);
  // The accept thread has ended, so no thread is added any more.
  for (std::thread& thread : state_->takeAllThreads()) finish(thread);
}

const net::Url& StreamProxyServer::localURL() const { return state_->localURL; }

const net::Url& StreamProxyServer::upstreamURL() const { return state_->upstreamURL; }

void StreamProxyServer::stop() {
  std::map<std::int64_t, std::shared_ptr<StreamProxyConnection>> taken;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->isRunning) return;
    state_->isRunning = false;
    taken.swap(state_->connections);
  }
  state_->acceptWake.signal();
  for (const auto& [connectionID, connection] : taken) connection->requestClose();
}

void StreamProxyServer::acceptLoop(const std::shared_ptr<State>& state) {
  detail::nameCurrentThread(acceptThreadLabel);
  std::deque<AwaitingHead> awaiting;  // in accept order: the front is due first
  std::vector<pollfd> entries;
  while (true) {
    for (std::thread& thread : state->takeFinishedThreads()) thread.join();

    entries.assign({{state->listenSocket.get(), POLLIN, 0}, {state->acceptWake.fd(), POLLIN, 0}});
    for (const AwaitingHead& head : awaiting) entries.push_back({head.socket.get(), POLLIN, 0});
    int timeout = -1;
    if (!awaiting.empty()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(awaiting.front().deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    if (::poll(entries.data(), entries.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      if (!sleepUnlessWoken(state->acceptWake, acceptErrorPause)) break;
      continue;
    }
    if (entries[1].revents != 0) break;

    const auto now = Clock::now();
    std::deque<AwaitingHead> stillAwaiting;
    for (std::size_t index = 0; index < awaiting.size(); ++index) {
      AwaitingHead& head = awaiting[index];
      if (entries[index + 2].revents != 0 && settle(state, head)) continue;
      if (head.deadline <= now) continue;  // closed as it goes
      stillAwaiting.push_back(std::move(head));
    }
    awaiting.swap(stillAwaiting);

    if (entries[0].revents != 0 && !acceptWaiting(state, awaiting)) {
      if (!sleepUnlessWoken(state->acceptWake, acceptErrorPause)) break;
    }
  }
  state->listenSocket.reset();
}

bool StreamProxyServer::acceptWaiting(const std::shared_ptr<State>& state, std::deque<AwaitingHead>& awaiting) {
  for (std::size_t accepted = 0; accepted < maxAcceptsPerRound; ++accepted) {
    UniqueFd client(::accept4(state->listenSocket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client.isValid()) return isTransientAcceptError(errno);
    setNoDelay(client.get());
    AwaitingHead head{std::move(client), {}, Clock::now() + requestHeadDeadline};
    if (settle(state, head)) continue;  // the head came with the connection
    if (awaiting.size() == maxAwaitingHeads) awaiting.pop_front();
    awaiting.push_back(std::move(head));
  }
  return true;
}

bool StreamProxyServer::settle(const std::shared_ptr<State>& state, AwaitingHead& head) {
  switch (head.reader.readAvailable(head.socket.get())) {
    case RequestHeadReader::Progress::waiting:
      return false;
    case RequestHeadReader::Progress::failed:
      sendOnce(head.socket.get(), asBytes(errorResponse(400, "Bad Request")));
      return true;
    case RequestHeadReader::Progress::complete:
      startConnection(state, std::move(head.socket), head.reader.take());
      return true;
  }
  return true;
}

void StreamProxyServer::startConnection(const std::shared_ptr<State>& state, UniqueFd client, Bytes requestHead) {
  auto wake = WakeEvent::create();
  if (!wake) return;  // no descriptor left: the socket closes unserved

  std::lock_guard lock(state->mutex);
  if (!state->isRunning || state->threads.size() >= maxConcurrentConnections) return;
  const std::int64_t connectionID = ++state->nextConnectionID;
  auto connection = std::make_shared<StreamProxyConnection>(std::move(client), std::move(requestHead), connectionID,
                                                            state->context, std::move(*wake));
  try {
    // The thread's removal waits for this lock, so its handle is stored before it runs.
    state->threads.emplace(connectionID, std::thread([state, connection] {
                             detail::nameCurrentThread(connectionThreadLabel);
                             connection->run();
                             state->removeConnection(connection->connectionID());
                           }));
    state->connections.emplace(connectionID, std::move(connection));
  } catch (const std::system_error&) {
    // No thread for it: the connection closes its socket as it goes.
  }
}

}  // namespace tovalune::stream
