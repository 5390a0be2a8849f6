#pragma once

// Performs requests of the music web API on Qt Network, on the main thread: TLS
// verified, no redirects followed, a time-out, a cap on the reply. The tokens of the
// authorisation go into the "Authorization" and "Music-User-Token" headers of requests
// for the API's origin only; without tokens a request fails at once and sends nothing.
// A status outside 2xx is a failure carrying the status.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/url.h"
#include "platform/music/music_request_error.h"

class QNetworkAccessManager;
class QObject;

namespace tovalune::platform {

class MusicAuthorization;

// A page of 100 tracks is a few hundred kilobytes; far more is no answer of the API.
inline constexpr std::size_t kMaxMusicReplyBytes = 8 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kMusicRequestTimeout{60'000};

struct MusicDataRequestOptions {
  std::chrono::milliseconds timeout = kMusicRequestTimeout;
  std::size_t maxReplyBytes = kMaxMusicReplyBytes;
  // Extra certificate authorities besides the system's, for tests with their own; the
  // program never sets any.
  std::vector<std::filesystem::path> extraTrustedCertificates;
};

struct MusicHttpRequest {
  std::string method;  // "GET" or "POST"
  net::Url url;
  // Sent as "application/json"; none for a GET.
  std::optional<std::string> body;
};

// True when both name the same scheme, host and port (default ports filled in).
bool sameOrigin(const net::Url& a, const net::Url& b);

class MusicDataRequest {
 public:
  // The reply body, or the failure.
  using Completion = std::function<void(MusicResult<std::string>)>;

  // `authorization` must outlive this object.
  MusicDataRequest(MusicAuthorization& authorization, net::Url apiOrigin, MusicDataRequestOptions options = {});
  ~MusicDataRequest();
  MusicDataRequest(const MusicDataRequest&) = delete;
  MusicDataRequest& operator=(const MusicDataRequest&) = delete;

  const net::Url& apiOrigin() const { return apiOrigin_; }

  // `done` runs later on the main thread, unless this object is destroyed first.
  void perform(const MusicHttpRequest& request, Completion done);
  // Runs `work` later on the main thread, unless this object is destroyed first: for
  // callers that complete without a request, as late as they would with one.
  void post(std::function<void()> work);

 private:
  void finishLater(Completion done, MusicRequestError error);

  MusicAuthorization& authorization_;
  const net::Url apiOrigin_;
  const MusicDataRequestOptions options_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  // Receiver of every connection: destroying it silences pending completions.
  std::unique_ptr<QObject> context_;
};

}  // namespace tovalune::platform
