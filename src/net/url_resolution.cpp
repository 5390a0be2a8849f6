// Resolving a relative reference against a base URL (RFC 3986 section 5.2).

#include "net/url.h"

namespace tovalune::net {
namespace {

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
  // Result is built in `output` while `input` is consumed from the front; each branch removes at
  // least one character of `input`, so the loop ends.
  std::string output;
  // Cuts `output` at its last "/", slash included, or clears it when there is none: "/a/b" becomes
  // "/a", and "/a" becomes "".
  const auto dropLastOutputSegment = [&output] {
    const std::size_t slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    // Leading "../" and "./" are dropped without touching `output`.
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      // Dropping two characters keeps the slash: "/./c" leaves "/c".
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      // "/../c" with output "/a/b" leaves input "/c" and output "/a".
      input.remove_prefix(3);
      dropLastOutputSegment();
    } else if (input == "/..") {
      input = "/";
      dropLastOutputSegment();
    } else if (input == "." || input == "..") {
      // A lone "." or ".." adds nothing and ends the input.
      input = {};
    } else {
      // Moves one segment with its leading slash. The search starts past that slash: "/b/c" gives
      // "/b"; with no later slash, npos takes the rest.
      const std::size_t end = input.find('/', input.starts_with('/') ? 1 : 0);
      const std::string_view segment = input.substr(0, end);
      output += segment;
      input.remove_prefix(segment.size());
    }
  }
  return output;
}

// RFC 3986 section 5.2.3.
std::string merge(const Url& base, std::string_view referencePath) {
  if (base.hasAuthority() && base.path().empty()) return "/" + std::string(referencePath);
  const std::size_t slash = base.path().rfind('/');
  if (slash == std::string::npos) return std::string(referencePath);
  // Keeps the base path through its last slash: base "/a/b" and "c" give "/a/c".
  return base.path().substr(0, slash + 1) + std::string(referencePath);
}

}  // namespace

std::optional<Url> Url::resolved(std::string_view reference) const {
  const auto parsed = parse(reference);
  if (!parsed) return std::nullopt;
  return resolved(*parsed);
}

std::optional<Url> Url::resolved(const Url& reference) const {
  // Only an absolute base (one with a scheme) can resolve anything.
  if (!hasScheme()) return std::nullopt;
  // The copy keeps the reference's query and fragment, plus its own scheme and authority where
  // those win.
  Url target = reference;
  if (reference.hasScheme()) {
    target.path_ = removeDotSegments(reference.path_);
  } else {
    if (reference.hasAuthority_) {
      target.path_ = removeDotSegments(reference.path_);
    } else {
      // An empty reference path keeps the base path, and the base query unless the reference has
      // one; the fragment is always the reference's.
      if (reference.path_.empty()) {
        target.path_ = path_;
        if (!reference.query_) target.query_ = query_;
      } else if (reference.path_.starts_with('/')) {
        target.path_ = removeDotSegments(reference.path_);
      } else {
        // Base "/a/b" and "../c" merge to "/a/../c", then become "/c".
        target.path_ = removeDotSegments(merge(*this, reference.path_));
      }
      // Authority fields come from the base as one group.
      target.hasAuthority_ = hasAuthority_;
      target.userInfo_ = userInfo_;
      target.host_ = host_;
      target.hostIsIPLiteral_ = hostIsIPLiteral_;
      target.portText_ = portText_;
    }
    target.scheme_ = scheme_;
  }
  // Without an authority a path starting "//" would read as one; "/." keeps it a path
  // that resolves to the same place.
  if (!target.hasAuthority_ && target.path_.starts_with("//")) target.path_ = "/." + target.path_;
  return target;
}

}  // namespace tovalune::net
