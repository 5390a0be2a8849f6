#include "playback/stream/stream_proxy_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "concurrency/thread_name.h"
#include "playback/stream/proxy_routing.h"
#include "playback/stream/proxy_token.h"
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

constexpr std::string_view acceptThreadLabel = "io.quorvane.Sorrelkin.StreamProxyServer.accept";
constexpr std::string_view connectionThreadLabel = "io.quorvane.Sorrelkin.StreamProxyConnection";

bool isTransientAcceptError(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED || error == EPROTO;
}

StreamProxyStart failure(StreamProxyError::Kind kind, int code) {
  return {nullptr, StreamProxyError{kind, code}};
}

int currentErrno() { return errno != 0 ? errno : EIO; }

}  // namespace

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
      ProxyRoutes{upstreamURL, "/" + *token, localEntryPath(*token, upstreamURL)}, std::move(callbacks)});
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
  while (true) {
    for (std::thread& thread : state->takeFinishedThreads()) thread.join();

    const WaitResult waited = waitForSocket(state->listenSocket.get(), POLLIN, state->acceptWake);
    if (waited == WaitResult::woken) break;
    UniqueFd client(::accept4(state->listenSocket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client.isValid()) {
      if (waited == WaitResult::ready && isTransientAcceptError(errno)) continue;
      if (!sleepUnlessWoken(state->acceptWake, acceptErrorPause)) break;
      continue;
    }
    setNoDelay(client.get());
    auto wake = WakeEvent::create();
    if (!wake) {
      if (!sleepUnlessWoken(state->acceptWake, acceptErrorPause)) break;
      continue;
    }

    std::lock_guard lock(state->mutex);
    if (!state->isRunning) break;
    const std::int64_t connectionID = ++state->nextConnectionID;
    auto connection =
        std::make_shared<StreamProxyConnection>(std::move(client), connectionID, state->context, std::move(*wake));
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
  state->listenSocket.reset();
}

}  // namespace tovalune::stream
