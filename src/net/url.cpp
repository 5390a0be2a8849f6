/*
 * Parses a URI reference by peeling off the scheme, fragment, query and authority in that order
 * and treating what remains as the path, checking each part against the grammar functions. Every
 * part is stored as written, together with the bracket flag and the port text, so toString
 * rebuilds the input. Decoded views are computed on demand and never fail. The with-methods copy
 * the URL, replace one component and return nothing for a value that breaks that component's
 * grammar or the rules tying an authority to its path.
 */
#include "net/url.h"

#include "net/percent_encoding.h"
#include "net/url_grammar.h"
#include "text/code_points.h"
#include "text/ascii_case.h"

namespace tovalune::net {
namespace {

// Never fails: a bad escape keeps the encoded text, and invalid UTF-8 becomes replacement
// characters.
std::string decodedLossy(std::string_view encoded) {
  return text::replaceInvalidUtf8(percentDecodeBytes(encoded).value_or(std::string(encoded)));
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  Url url;
  std::string_view rest = text;

  // A ":" before any "/", "?" or "#" ends a scheme; in a relative reference the first
  // segment may not hold one at all.
  const std::size_t schemeEnd = rest.find_first_of(":/?#");
  if (schemeEnd != std::string_view::npos && rest[schemeEnd] == ':') {
    const std::string_view scheme = rest.substr(0, schemeEnd);
    // ":x" yields an empty scheme and "1x:y" one starting with a digit; both fail here.
    if (!grammar::isScheme(scheme)) return std::nullopt;
    url.scheme_ = std::string(scheme);
    rest.remove_prefix(schemeEnd + 1);
  }

  // The fragment is cut off before the query is looked for, because "?" may stand in a fragment:
  // "x#a?b" has the fragment "a?b" and no query.
  const std::size_t fragmentStart = rest.find('#');
  if (fragmentStart != std::string_view::npos) {
    const std::string_view fragment = rest.substr(fragmentStart + 1);
    if (!grammar::isQueryOrFragment(fragment)) return std::nullopt;
    url.fragment_ = std::string(fragment);
    rest = rest.substr(0, fragmentStart);
  }

  const std::size_t queryStart = rest.find('?');
  if (queryStart != std::string_view::npos) {
    const std::string_view query = rest.substr(queryStart + 1);
    if (!grammar::isQueryOrFragment(query)) return std::nullopt;
    url.query_ = std::string(query);
    rest = rest.substr(0, queryStart);
  }

  // Query and fragment are already gone, so the authority runs up to the next "/" or to the end.
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t authorityEnd = rest.find('/');
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    url.hasAuthority_ = true;

    // Neither user info nor host may hold an unencoded "@".
    const std::size_t at = authority.find('@');
    // The first "@" splits user info from host; since neither part allows a raw "@", a second one
    // fails the host check.
    if (at != std::string_view::npos) {
      const std::string_view userInfo = authority.substr(0, at);
      if (!grammar::isUserInfo(userInfo)) return std::nullopt;
      url.userInfo_ = std::string(userInfo);
      authority.remove_prefix(at + 1);
    }

    std::string_view afterHost;
    if (authority.starts_with('[')) {
      const std::size_t close = authority.find(']');
      // An unclosed literal such as "[::1" is rejected.
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view literal = authority.substr(1, close - 1);
      if (!grammar::isIPLiteralContent(literal)) return std::nullopt;
      url.host_ = std::string(literal);
      url.hostIsIPLiteral_ = true;
      afterHost = authority.substr(close + 1);
    } else {
      // The first ":" ends a reg-name host; isPort then rejects any following text that is not
      // digits.
      const std::size_t colon = authority.find(':');
      const std::string_view host = authority.substr(0, colon);
      if (!grammar::isRegName(host)) return std::nullopt;
      url.host_ = std::string(host);
      afterHost = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    // Only ":port" may follow the host, so "[::1]x" fails here.
    if (!afterHost.empty()) {
      if (afterHost.front() != ':' || !grammar::isPort(afterHost.substr(1))) return std::nullopt;
      url.portText_ = std::string(afterHost.substr(1));
    }
  }

  // After an authority the path is empty or starts with "/" by construction, so only its
  // characters need checking.
  if (!grammar::isPath(rest)) return std::nullopt;
  url.path_ = std::string(rest);
  return url;
}

std::string Url::schemeLowercased() const { return text::asciiLowercased(scheme_); }

std::string Url::decodedHost() const { return decodedLossy(host_); }

std::optional<int> Url::port() const {
  if (!portText_) return std::nullopt;
  return grammar::portValue(*portText_);
}

std::string Url::decodedPath() const { return decodedLossy(path_); }

std::string Url::pathExtension() const {
  std::string_view path = path_;
  while (path.ends_with('/')) path.remove_suffix(1);
  // Without a "/", rfind gives npos and npos + 1 wraps to 0, so the whole path is the segment.
  const std::string_view segment = path.substr(path.rfind('/') + 1);
  const std::size_t dot = segment.rfind('.');
  // A dot at index 0 is a hidden name (".hidden") and a dot at the end has no extension; both give
  // "".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == segment.size()) return {};
  return decodedLossy(segment.substr(dot + 1));
}

std::string Url::toString() const {
  std::string result;
  if (hasScheme()) result += scheme_ + ":";
  if (hasAuthority_) {
    result += "//";
    if (userInfo_) result += *userInfo_ + "@";
    // The brackets dropped at parse time are put back, so "[::1]" round-trips.
    result += hostIsIPLiteral_ ? "[" + host_ + "]" : host_;
    // The port text is written as parsed, so "h:080" stays "h:080".
    if (portText_) result += ":" + *portText_;
  }
  result += path_;
  if (query_) result += "?" + *query_;
  if (fragment_) result += "#" + *fragment_;
  return result;
}

std::string Url::toStringWithoutUserInfo() const {
  Url copy = *this;
  copy.userInfo_.reset();
  return copy.toString();
}

std::string Url::hostForHeader() const {
  std::string result = hostIsIPLiteral_ ? "[" + host_ + "]" : host_;
  // Uses the parsed number, so "h:080" gives "h:80" and empty port text gives just "h".
  if (const auto value = port()) result += ":" + std::to_string(*value);
  return result;
}

std::string Url::requestTarget() const {
  std::string result = path_.empty() ? std::string("/") : path_;
  if (query_) result += "?" + *query_;
  return result;
}

std::optional<Url> Url::withScheme(std::string_view scheme) const {
  if (!grammar::isScheme(scheme)) return std::nullopt;
  Url copy = *this;
  copy.scheme_ = std::string(scheme);
  return copy;
}

std::optional<Url> Url::withHost(std::string_view host) const {
  // Brackets are optional; stripping them makes "[::1]" and "::1" equivalent.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  Url copy = *this;
  // A ":" cannot stand in a reg-name, so its presence selects the IP-literal check.
  if (host.find(':') != std::string_view::npos) {
    if (!grammar::isIPLiteralContent(host)) return std::nullopt;
    copy.hostIsIPLiteral_ = true;
  } else {
    if (!grammar::isRegName(host)) return std::nullopt;
    copy.hostIsIPLiteral_ = false;
  }
  // An authority needs an empty or absolute path after it.
  if (!hasAuthority_ && !path_.empty() && !path_.starts_with('/')) return std::nullopt;
  // Any existing user info and port are kept with the new host.
  copy.hasAuthority_ = true;
  copy.host_ = std::string(host);
  return copy;
}

std::optional<Url> Url::withPort(std::optional<int> port) const {
  Url copy = *this;
  if (!port) {
    copy.portText_.reset();
    return copy;
  }
  // A port needs an authority, and values outside the grammar's range such as 70000 are refused.
  if (!hasAuthority_ || *port < 0 || *port > grammar::kMaxPort) return std::nullopt;
  // The number is written in plain decimal, so an earlier "080" becomes, for example, "80".
  copy.portText_ = std::to_string(*port);
  return copy;
}

std::optional<Url> Url::withPath(std::string_view path) const {
  if (!grammar::isPath(path)) return std::nullopt;
  if (hasAuthority_ && !path.empty() && !path.starts_with('/')) return std::nullopt;
  // Without an authority "//" would read as one; without a scheme a ":" in the first
  // segment would read as a scheme.
  if (!hasAuthority_ && path.starts_with("//")) return std::nullopt;
  // For example, withPath("a:b") on "x/y" fails, because the result would parse back with the
  // scheme "a".
  if (!hasScheme() && !hasAuthority_) {
    const std::string_view firstSegment = path.substr(0, path.find('/'));
    if (firstSegment.find(':') != std::string_view::npos) return std::nullopt;
  }
  Url copy = *this;
  copy.path_ = std::string(path);
  return copy;
}

std::optional<Url> Url::withQuery(std::optional<std::string_view> query) const {
  if (query && !grammar::isQueryOrFragment(*query)) return std::nullopt;
  Url copy = *this;
  // nullopt removes the "?" while an empty view keeps an empty query.
  copy.query_ = query ? std::optional<std::string>(std::string(*query)) : std::nullopt;
  return copy;
}

std::optional<Url> Url::withFragment(std::optional<std::string_view> fragment) const {
  if (fragment && !grammar::isQueryOrFragment(*fragment)) return std::nullopt;
  Url copy = *this;
  copy.fragment_ = fragment ? std::optional<std::string>(std::string(*fragment)) : std::nullopt;
  return copy;
}

}  // namespace tovalune::net
