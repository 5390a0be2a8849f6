/*
 * Resolves a host name with a wait the caller can abandon. resolveHost first tries the host as a
 * numeric address, which needs no network. Otherwise it starts a detached thread that runs
 * getaddrinfo, stores the result in a shared Lookup under its mutex and signals the WakeEvent. The
 * caller waits on the event's descriptor under its WaitLimits. If the wait ends first, the caller
 * returns, and the thread's own shared_ptr keeps Lookup alive until the thread finishes.
 */
#include "playback/stream/host_resolver.h"

#include <netdb.h>
#include <poll.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "concurrency/thread_name.h"

namespace tovalune::stream {

namespace {

struct AddrInfoDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

AddrInfoList lookUp(const std::string& host, int port, bool numericOnly) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is always digits, hence AI_NUMERICSERV. The numeric pass fails fast for names instead
  // of querying DNS. The name pass asks only for address families configured on this machine.
  hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : AI_ADDRCONFIG);
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return nullptr;
  return AddrInfoList(list);
}

std::vector<SocketAddress> toAddresses(const addrinfo* list) {
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    // Oversized entries are skipped so that the copy stays within sockaddr_storage.
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    address.family = entry->ai_family;
    addresses.push_back(address);
  }
  return addresses;
}

// Shared by the waiting caller and the lookup thread; whichever lets go last frees it.
struct Lookup {
  std::mutex mutex;
  std::vector<SocketAddress> addresses;
  std::optional<WakeEvent> done = WakeEvent::create();
};

}  // namespace

std::optional<std::vector<SocketAddress>> resolveHost(const std::string& host, int port, const WaitLimits& limits) {
  // An embedded NUL would cut c_str() short and look up a different name.
  if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
  if (const auto numeric = lookUp(host, port, true)) return toAddresses(numeric.get());

  auto lookup = std::make_shared<Lookup>();
  if (!lookup->done) return std::nullopt;
  try {
    // The thread takes its own copies of host and port, because the caller may return before it
    // runs.
    std::thread([lookup, host, port] {
      detail::nameCurrentThread("io.quorvane.Sorrelkin.StreamProxyConnection.resolve");
      const auto list = lookUp(host, port, false);
      {
        std::lock_guard lock(lookup->mutex);
        if (list) lookup->addresses = toAddresses(list.get());
      }
      lookup->done->signal();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread left for the lookup
  }

  // On a timeout the caller leaves at once. The thread later writes into a Lookup that only it
  // still owns.
  if (waitForSocket(lookup->done->fd(), POLLIN, limits) != WaitResult::ready) return std::nullopt;
  std::lock_guard lock(lookup->mutex);
  // An empty list covers both a failed lookup and one whose entries were all skipped.
  if (lookup->addresses.empty()) return std::nullopt;
  return lookup->addresses;
}

}  // namespace tovalune::stream
