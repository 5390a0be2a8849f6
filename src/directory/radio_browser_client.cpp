// The directory client's session, mirror list and request loop.

#include "directory/radio_browser_client.h"

#include <QCoreApplication>
#include <algorithm>
#include <set>

#include "directory/directory_identity.h"
#include "directory/radio_browser_client_impl.h"
#include "library/log/app_log.h"

namespace tovalune {
namespace {

constexpr std::string_view kServerListURL = "https://all.api.radio-browser.info/json/servers";

// Kept in a function-local static so that shared() and the post routine reach the same slot; it
// stays empty until shared() first runs.
std::unique_ptr<RadioBrowserClient>& sharedClient() {
  static std::unique_ptr<RadioBrowserClient> client;
  return client;
}

// Qt Network must be gone before the application object is.
void releaseSharedClient() { sharedClient().reset(); }

// Copies the timeouts, the size cap and the certificate file into the session's options and adds
// the user agent, so every request carries the same identification.
DirectoryExchangeOptions exchangeOptions(const RadioBrowserClient::Configuration& configuration) {
  return {.inactivityTimeout = configuration.inactivityTimeout,
          .requestTimeout = configuration.requestTimeout,
          .maxBodyBytes = configuration.maxResponseBytes,
          .userAgent = RadioBrowserClient::userAgent(),
          .extraCertificateAuthorityFile = configuration.extraCertificateAuthorityFile};
}

// A given seed makes the mirror order repeatable. Otherwise two draws of the system device form
// the 64-bit seed: the first is shifted into the upper half and XORed with the second.
std::mt19937_64 makeRandom(const std::optional<std::uint64_t>& seed) {
  if (seed) return std::mt19937_64(*seed);
  std::random_device device;
  return std::mt19937_64((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

// The mirror URL of a request: the path after the mirror's own, the query when there is one.
std::optional<net::Url> requestURL(const net::Url& mirror, const RadioBrowserClient::Request& request) {
  // Trailing slashes of the mirror's path are cut so that the request path, which starts with a
  // slash, joins without doubling: a mirror path "/api/" and the request "/json/stations" give
  // "/api/json/stations". Discovered mirrors have an empty path, so the request path stands alone.
  std::string path = mirror.path();
  while (!path.empty() && path.back() == '/') path.pop_back();
  auto url = mirror.withPath(path + request.path);
  if (!url) return std::nullopt;
  if (!request.queryItems.empty()) return url->withQueryItems(request.queryItems);
  return url;
}

// Maps a failed exchange to the error the caller sees: a response with any status becomes a server
// error with that code, an over-long body becomes an invalid response, and a transport failure
// becomes a network error carrying its description.
RadioBrowserClientError errorOf(const DirectoryExchangeResult& result) {
  switch (result.outcome) {
    case DirectoryExchangeResult::Outcome::response:
      return RadioBrowserClientError::server(result.statusCode);
    case DirectoryExchangeResult::Outcome::bodyTooLarge:
      return RadioBrowserClientError::invalidResponse();
    case DirectoryExchangeResult::Outcome::cancelled:
      return RadioBrowserClientError::cancelled();
    case DirectoryExchangeResult::Outcome::failed:
      break;
  }
  return RadioBrowserClientError::network(result.errorDescription);
}

// Success is a response with a status from 200 to 299 inclusive; anything else sends the walk on
// to the next mirror.
bool isSuccess(const DirectoryExchangeResult& result) {
  return result.outcome == DirectoryExchangeResult::Outcome::response && result.statusCode >= 200 &&
         result.statusCode <= 299;
}

void logMirrorFailure(const net::Url& mirror, const RadioBrowserClientError& error) {
  // Logs "-" for a mirror with no authority; the description is handed over as a callable, not
  // built here.
  const std::string host = mirror.hasAuthority() ? mirror.decodedHost() : "-";
  AppLog::Category::logMirrorRequestFailure(host, [&error] { return error.errorDescription(); });
}

// One request's walk through the mirrors.
struct MirrorWalk {
  RadioBrowserClient::Request request;
  std::vector<net::Url> mirrors;
  // Index of the next mirror to try; it equals the list size once every mirror has been tried.
  std::size_t next = 0;
  // Reported when the mirrors run out: the failure of the last mirror tried, or noServers if none
  // was tried.
  RadioBrowserClientError lastError = RadioBrowserClientError::noServers();
  CancellationToken cancellation;
  RadioBrowserClient::Completion<std::string> done;
};

void tryNextMirror(RadioBrowserClient::Impl& impl, std::shared_ptr<MirrorWalk> walk) {
  if (walk->cancellation.isCancelled()) {
    // The caller has moved on: end at once, keep the list, log nothing.
    walk->done(RadioBrowserClientError::cancelled());
    return;
  }
  if (walk->next == walk->mirrors.size()) {
    // Every mirror failed: the next request discovers them afresh.
    impl.serverURLs.clear();
    impl.serversDiscoveredAt.reset();
    walk->done(walk->lastError);
    return;
  }
  // Copied, and captured by value below, because `walk` is moved into the next attempt.
  const net::Url mirror = walk->mirrors[walk->next++];
  const auto url = requestURL(mirror, walk->request);
  // A mirror that can't form the request URL counts as an invalid response and is skipped at once,
  // with no network round trip.
  if (!url) {
    walk->lastError = RadioBrowserClientError::invalidResponse();
    logMirrorFailure(mirror, walk->lastError);
    tryNextMirror(impl, std::move(walk));
    return;
  }
  const bool post = walk->request.method == RadioBrowserClient::Method::post;
  // A non-empty form also forces a post, even with Method::get; without a form the body is empty.
  const std::string body = walk->request.form.empty() ? std::string() : net::encodeQueryItems(walk->request.form);
  impl.session.send(*url, post || !walk->request.form.empty(), body, walk->cancellation,
                    [&impl, walk, mirror](DirectoryExchangeResult result) mutable {
                      if (isSuccess(result)) {
                        walk->done(std::move(result.body));
                        return;
                      }
                      walk->lastError = errorOf(result);
                      // A cancellation seen in the exchange ends the walk without logging or
                      // trying the remaining mirrors.
                      if (walk->lastError.kind == RadioBrowserClientError::Kind::cancelled) {
                        walk->done(walk->lastError);
                        return;
                      }
                      logMirrorFailure(mirror, walk->lastError);
                      tryNextMirror(impl, std::move(walk));
                    });
}

}  // namespace

// The members after `configuration` read this->configuration, because by then the parameter has
// been moved from.
RadioBrowserClient::Impl::Impl(Configuration configuration)
    : configuration(std::move(configuration)),
      locale(this->configuration.locale.empty() ? RadioBrowserStationGroup::userLocale()
                                                : this->configuration.locale),
      session(exchangeOptions(this->configuration)),
      random(makeRandom(this->configuration.shuffleSeed)) {}

// Takes its argument by value, so the stored list keeps its order and each caller gets its own
// permutation from the shared engine.
std::vector<net::Url> RadioBrowserClient::Impl::shuffled(std::vector<net::Url> urls) {
  std::shuffle(urls.begin(), urls.end(), random);
  return urls;
}

RadioBrowserClient::RadioBrowserClient() : RadioBrowserClient(Configuration{}) {}

RadioBrowserClient::RadioBrowserClient(Configuration configuration)
    : impl_(std::make_unique<Impl>(std::move(configuration))) {}

RadioBrowserClient::~RadioBrowserClient() = default;

RadioBrowserClient& RadioBrowserClient::shared() {
  auto& client = sharedClient();
  // The post routine is registered when the client is created, so the client is destroyed when the
  // application object goes.
  if (!client) {
    client = std::make_unique<RadioBrowserClient>();
    qAddPostRoutine(releaseSharedClient);
  }
  return *client;
}

const net::Url& RadioBrowserClient::defaultServerListURL() {
  // Parsed once, on the first call, and shared by every default Configuration.
  static const net::Url url = net::Url::parse(kServerListURL).value();
  return url;
}

std::string RadioBrowserClient::userAgent() { return directoryUserAgent(); }

void RadioBrowserClient::serverURLs(TimePoint now, CancellationToken cancellation,
                                    Completion<std::vector<net::Url>> done) {
  Impl& impl = *impl_;
  // The cache serves only a list that is younger than kListLifetime and not empty. A list cleared
  // after every mirror failed, or one kept with its old time after a failed rediscovery, sends the
  // call back to the server list.
  if (impl.serversDiscoveredAt && now - *impl.serversDiscoveredAt < kListLifetime && !impl.serverURLs.empty()) {
    impl.deliver<std::vector<net::Url>>(std::move(done), impl.shuffled(impl.serverURLs));
    return;
  }
  impl.session.send(
      impl.configuration.serverListURL, false, {}, cancellation,
      [&impl, now, done = std::move(done)](DirectoryExchangeResult result) {
        // Cancellation is checked before any decoding and leaves the stored list as it is.
        if (result.outcome == DirectoryExchangeResult::Outcome::cancelled) {
          done(RadioBrowserClientError::cancelled());
          return;
        }
        const auto discovered = [&result]() -> DirectoryResult<std::vector<net::Url>> {
          if (result.outcome == DirectoryExchangeResult::Outcome::failed) {
            return RadioBrowserClientError::network(result.errorDescription);
          }
          // A failing status of the list is an invalid response, not a server error.
          if (!isSuccess(result)) return RadioBrowserClientError::invalidResponse();
          auto servers = decodeServers(result.body);
          if (!servers) return servers.error();
          // The set drops empty and duplicate names and sorts the rest, so the stored list has a
          // stable order before shuffling.
          std::set<std::string> names;
          for (const RadioBrowserServer& server : *servers) {
            if (!server.name.empty()) names.insert(server.name);
          }
          std::vector<net::Url> urls;
          for (const std::string& name : names) {
            // A mirror name is a host (and maybe a port), nothing else: without a host, or
            // with user info, a path, a query or a fragment, it names no mirror.
            if (auto url = net::Url::parse("https://" + name); url && !url->host().empty() && !url->userInfo() &&
                                                                url->path().empty() && !url->query() &&
                                                                !url->fragment()) {
              urls.push_back(std::move(*url));
            }
          }
          // A list in which every name was rejected is treated like an empty list.
          if (urls.empty()) return RadioBrowserClientError::noServers();
          return urls;
        }();
        if (discovered) {
          // A successful discovery replaces both the list and its time; the caller gets a shuffled
          // copy.
          impl.serverURLs = discovered.value();
          impl.serversDiscoveredAt = now;
          done(impl.shuffled(impl.serverURLs));
          return;
        }
        // With nothing stored, the discovery error is final; otherwise the old mirrors are still
        // worth trying.
        if (impl.serverURLs.empty()) {
          done(discovered.error());
          return;
        }
        // Keep the old time, so the next request tries discovery again.
        AppLog::Category::logMirrorDiscoveryFailure([&discovered] { return discovered.error().errorDescription(); });
        done(impl.shuffled(impl.serverURLs));
      });
}

void RadioBrowserClient::send(Request request, CancellationToken cancellation, Completion<std::string> done) {
  Impl& impl = *impl_;
  // The mirrors are fetched first, and a failure there, cancellation included, ends the request
  // before any mirror is tried.
  serverURLs(impl.now(), cancellation,
             [&impl, request = std::move(request), cancellation, done = std::move(done)](
                 DirectoryResult<std::vector<net::Url>> mirrors) mutable {
               if (!mirrors) {
                 done(mirrors.error());
                 return;
               }
               // Shared so that each exchange callback can hold the walk while the next attempt
               // starts.
               auto walk = std::make_shared<MirrorWalk>(MirrorWalk{std::move(request), std::move(mirrors).value(), 0,
                                                                   RadioBrowserClientError::noServers(), cancellation,
                                                                   std::move(done)});
               tryNextMirror(impl, std::move(walk));
             });
}

}  // namespace tovalune
