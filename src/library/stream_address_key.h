#pragma once

// The stream-address key that tells two stream addresses apart: one text per URL, equal for addresses that differ only in "www.", scheme, default
// port, letter case of host and path, a trailing "/", a final ";" parameter, and
// tracking or cache-busting query items. Keys are never stored; compare them only with
// keys made in the same run.

#include <set>
#include <string>
#include <string_view>

#include "net/url.h"

namespace tovalune {

// Query-item names (lower case) that never select a stream.
const std::set<std::string, std::less<>>& trackingQueryItemNames();
// Also a tracking item: any name that begins with this, after lower-casing.
inline constexpr std::string_view kTrackingQueryItemPrefix = "utm_";

// True when the item is left out of keys: no or empty value, a tracking name,
// "type=http", or an "id" whose value is not a decimal 64-bit integer.
bool isTrackingQueryItem(const net::QueryItem& item);

// The key of a stream address. Never fails.
std::string normalizedStreamKey(const net::Url& url);

}  // namespace tovalune
