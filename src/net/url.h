#pragma once

// A URI reference per RFC 3986, kept exactly as written: the scheme keeps its letter
// case ("HTTP" is not "http"), components keep their percent-encoding, an absent query
// or fragment differs from an empty one, and "+" is never read as a space.
// Parsing is strict: characters outside the RFC 3986 grammar (spaces, non-ASCII,
// "<>\"{}|\\^`") and malformed "%" escapes are rejected, not repaired.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::net {

struct QueryItem {
  std::string name;
  // Absent for an item without "=" ("?flag"); empty for "?flag=".
  std::optional<std::string> value;
  friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

class Url {
 public:
  // The empty relative reference, as parse("") gives.
  Url() = default;

  // Absolute URLs ("https://host/x") and relative references ("../x?y", "//host/x").
  // Nothing when the text is not a valid URI reference.
  static std::optional<Url> parse(std::string_view text);
  // The same as parse(); reads better where a relative reference is expected.
  static std::optional<Url> parseReference(std::string_view text) { return parse(text); }

  // Exactly as written; empty when the reference has no scheme.
  const std::string& scheme() const { return scheme_; }
  bool hasScheme() const { return !scheme_.empty(); }
  // The scheme in ASCII lower case, for protocol decisions ("HTTPS" -> "https").
  std::string schemeLowercased() const;

  // True when "//" introduced an authority (the host may still be empty: "file:///x").
  bool hasAuthority() const { return hasAuthority_; }
  // Percent-encoded, as written, without the "@".
  const std::optional<std::string>& userInfo() const { return userInfo_; }
  // Percent-encoded and in the letter case written; an IP literal without its brackets
  // ("::1" for "[::1]"). Empty without an authority.
  const std::string& host() const { return host_; }
  // The host was written in brackets (an IPv6 address, or an RFC 3986 IPvFuture).
  bool isIPv6Host() const { return hostIsIPLiteral_; }
  // The host percent-decoded (invalid UTF-8 becomes U+FFFD).
  std::string decodedHost() const;
  // Absent when no port was written or the port text is empty ("http://h:/").
  std::optional<int> port() const;

  // Percent-encoded, as written; may be empty.
  const std::string& path() const { return path_; }
  // The path percent-decoded (invalid UTF-8 becomes U+FFFD).
  std::string decodedPath() const;
  // The extension of the last non-empty path segment, decoded, without the dot: "mp3"
  // for "/a/b.mp3" and "/a/b.mp3/", empty for "/a/b", "/a/.hidden" and "/a/b.".
  std::string pathExtension() const;

  // Percent-encoded, without the "?"; absent when the reference has no "?".
  const std::optional<std::string>& query() const { return query_; }
  // The query split at "&" into name[=value] items, percent-decoded ("+" stays "+",
  // invalid UTF-8 becomes U+FFFD); empty pieces ("a&&b") are skipped. Empty when there
  // is no query.
  std::vector<QueryItem> queryItems() const;

  // Percent-encoded, without the "#"; absent when the reference has no "#".
  const std::optional<std::string>& fragment() const { return fragment_; }

  // The reference as text; parse(x)->toString() == x for every valid x.
  std::string toString() const;
  // The same without user info, for logs.
  std::string toStringWithoutUserInfo() const;
  // "host" or "host:port"; an IPv6 host in brackets. For the HTTP Host header.
  std::string hostForHeader() const;
  // The path, or "/" when it is empty, then "?" and the query when there is one
  // (also when it is empty). For the HTTP request line.
  std::string requestTarget() const;

  // `reference` resolved against this URL (RFC 3986 section 5.2, strict), with dot
  // segments removed. Nothing when this URL has no scheme or `reference` does not parse.
  std::optional<Url> resolved(std::string_view reference) const;
  std::optional<Url> resolved(const Url& reference) const;

  // Copies with one component replaced, given in percent-encoded form. Nothing when
  // the text is not valid for that component or the result would not be a valid
  // reference (a path without "/" after an authority, "//" starting a path without one).
  std::optional<Url> withScheme(std::string_view scheme) const;
  // Adds an authority when there was none. A host containing ":" is an IPv6 literal
  // (given without brackets).
  std::optional<Url> withHost(std::string_view host) const;
  // Ports 0..65535; nullopt removes the port.
  std::optional<Url> withPort(std::optional<int> port) const;
  std::optional<Url> withPath(std::string_view path) const;
  // nullopt removes the query; "" leaves an empty one ("x?").
  std::optional<Url> withQuery(std::optional<std::string_view> query) const;
  std::optional<Url> withFragment(std::optional<std::string_view> fragment) const;
  // The query made of `items` (see encodeQueryItems); an empty list gives an empty query.
  Url withQueryItems(const std::vector<QueryItem>& items) const;

  friend bool operator==(const Url&, const Url&) = default;

 private:
  std::string scheme_;
  bool hasAuthority_ = false;
  std::optional<std::string> userInfo_;
  std::string host_;
  bool hostIsIPLiteral_ = false;
  // As written, so "h:" and "h:080" round-trip; absent when there was no ":".
  std::optional<std::string> portText_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Items as a percent-encoded query: name=value pairs (just the name for an item without
// a value) joined by "&", each name and value encoded with urlQueryValueAllowed, so
// "&", "=", "+" and "?" inside them are escaped and decode back unchanged.
std::string encodeQueryItems(const std::vector<QueryItem>& items);
// The inverse: the query split at "&", each piece at its first "=", percent-decoded
// ("+" stays "+"); empty pieces are skipped. Nothing when a piece is not valid
// percent-encoded UTF-8.
std::optional<std::vector<QueryItem>> decodeQueryItems(std::string_view query);

}  // namespace tovalune::net
