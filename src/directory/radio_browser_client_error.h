#pragma once

// Failures of the directory client, as values. Every one has the text that callers show
// or log; a failure of the connection or of reading an answer carries its own text.

#include <string>
#include <utility>
#include <variant>

namespace tovalune {

struct RadioBrowserClientError {
  enum class Kind {
    // A mirror answered with a status outside 200..299.
    server,
    // The server list named no usable mirror.
    noServers,
    invalidResponse,
    // The connection failed (no network, time-out, TLS); `detail` says how.
    network,
    // The answer was not the JSON the directory documents; `detail` names the first bad key.
    decoding,
    // The caller cancelled.
    cancelled,
  };

  Kind kind = Kind::invalidResponse;
  int statusCode = 0;
  std::string detail;

  static RadioBrowserClientError server(int statusCode) { return {Kind::server, statusCode, {}}; }
  static RadioBrowserClientError noServers() { return {Kind::noServers, 0, {}}; }
  static RadioBrowserClientError invalidResponse() { return {Kind::invalidResponse, 0, {}}; }
  static RadioBrowserClientError network(std::string detail) { return {Kind::network, 0, std::move(detail)}; }
  static RadioBrowserClientError decoding(std::string detail) { return {Kind::decoding, 0, std::move(detail)}; }
  static RadioBrowserClientError cancelled() { return {Kind::cancelled, 0, {}}; }

  std::string errorDescription() const;

  friend bool operator==(const RadioBrowserClientError&, const RadioBrowserClientError&) = default;
};

// A value or the failure that prevented it.
template <class T>
class DirectoryResult {
 public:
  DirectoryResult(T value) : state_(std::move(value)) {}
  DirectoryResult(RadioBrowserClientError error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  const RadioBrowserClientError& error() const { return std::get<RadioBrowserClientError>(state_); }

 private:
  std::variant<T, RadioBrowserClientError> state_;
};

}  // namespace tovalune
