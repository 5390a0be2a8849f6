#pragma once

// One HTTP request of the directory client on Qt Network: TLS verified, no disk cache,
// an inactivity and a whole-request time-out, a cap on the body, and cancellation
// through a token that is looked at while the request runs.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "concurrency/cancellable_worker.h"
#include "net/url.h"

class QNetworkAccessManager;
class QObject;

namespace tovalune {

struct DirectoryExchangeResult {
  enum class Outcome {
    // A complete HTTP response, whatever its status.
    response,
    // Connection, TLS, time-out or protocol failure; `errorDescription` says which.
    failed,
    // The body passed the cap and the transfer was cut off.
    bodyTooLarge,
    cancelled,
  };
  Outcome outcome = Outcome::failed;
  int statusCode = 0;
  std::string body;
  std::string errorDescription;
};

struct DirectoryExchangeOptions {
  std::chrono::milliseconds inactivityTimeout{10'000};
  std::chrono::milliseconds requestTimeout{20'000};
  std::size_t maxBodyBytes = 0;
  std::string userAgent;
  // Extra trusted certificate authority (PEM file); empty for the system's alone.
  std::string extraCertificateAuthorityFile;
};

class DirectoryHttpSession {
 public:
  using Completion = std::function<void(DirectoryExchangeResult)>;

  explicit DirectoryHttpSession(DirectoryExchangeOptions options);
  ~DirectoryHttpSession();
  DirectoryHttpSession(const DirectoryHttpSession&) = delete;
  DirectoryHttpSession& operator=(const DirectoryHttpSession&) = delete;

  // A GET, or a POST with a form body when `formBody` is set. `done` runs later on the
  // main thread unless the session is destroyed first.
  void send(const net::Url& url, bool post, const std::string& formBody, CancellationToken cancellation,
            Completion done);

  // Runs `work` later on the main thread unless the session is destroyed first.
  void post(std::function<void()> work);

 private:
  DirectoryExchangeOptions options_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  // Receiver of every connection: destroying it silences all pending work.
  std::unique_ptr<QObject> context_;
};

}  // namespace tovalune
