/*
 * Turns each error kind into the text that is shown or logged: fixed sentences for the no-server
 * and invalid-response kinds, the status code for server errors, and the stored detail for network
 * and decoding errors.
 */
#include "directory/radio_browser_client_error.h"

namespace tovalune {

std::string RadioBrowserClientError::errorDescription() const {
  switch (kind) {
    case Kind::server:
      return "Radio Browser returned HTTP " + std::to_string(statusCode) + ".";
    case Kind::noServers:
      return "Radio Browser did not return an available server.";
    case Kind::invalidResponse:
      return "Radio Browser returned an invalid response.";
    case Kind::network:
      return detail;
    case Kind::decoding:
      return "The data couldn\u2019t be read because it isn\u2019t in the correct format: " + detail;
    case Kind::cancelled:
      return "cancelled";
  }
  return {};
}

}  // namespace tovalune
