/*
 * Builds the HTTP/1.1 request text sent upstream for a player's request. The Host value comes from
 * the URL and the port actually connected to. Only a fixed set of headers goes out, plus the
 * player's Range.
 */
#include "playback/stream/upstream_request.h"

namespace tovalune::stream {

std::string upstreamHostHeader(const net::Url& url, int port) {
  std::string value = url.isIPv6Host() ? "[" + url.host() + "]" : url.host();
  const int defaultPort = url.schemeLowercased() == "https" ? 443 : 80;
  // With https and port 8443 this gives "host:8443"; with https and port 443 it gives just "host".
  if (port != defaultPort) value += ":" + std::to_string(port);
  return value;
}

std::string upstreamRequest(const ProxyRequest& player, const net::Url& url, int port) {
  std::string request = player.method + " " + url.requestTarget() + " HTTP/1.1\r\n";
  request += "Host: " + upstreamHostHeader(url, port) + "\r\n";
  request += "User-Agent: Tovalune/1.0\r\n";
  request += "Accept: */*\r\n";
  if (player.method == "GET") request += "Icy-MetaData: 1\r\n";
  request += "Connection: close\r\n";
  // The view is built with an explicit length of 3 so that the NUL is searched for too; a plain
  // literal would end at it.
  if (const std::string* range = player.header("range");
      range && range->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos) {
    request += "Range: " + *range + "\r\n";
  }
  request += "\r\n";
  return request;
}

}  // namespace tovalune::stream
