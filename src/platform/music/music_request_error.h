#pragma once

// How a request to the music web API failed. The description names the method, the
// path and the status, never a header or a token, so it can be logged as it stands.

#include <string>
#include <variant>

namespace tovalune::platform {

struct MusicRequestError {
  enum class Kind {
    // No URL could be formed, or it leaves the API's origin.
    badURL,
    // No tokens: nothing was sent.
    notAuthorized,
    // Connection, TLS, time-out or protocol failure.
    transport,
    // An HTTP status outside 2xx; `status` holds it.
    httpStatus,
    responseTooLarge,
    // A reply that is not the expected payload.
    decoding,
    // A reply that decodes but lacks what the operation needs.
    cannotParseResponse,
    // The subscription state could not be read.
    subscription,
  };

  Kind kind = Kind::transport;
  int status = 0;
  std::string description;

  bool isHttpStatus(int code) const { return kind == Kind::httpStatus && status == code; }
};

// A value or the failure that replaced it.
template <class T>
using MusicResult = std::variant<T, MusicRequestError>;

}  // namespace tovalune::platform
