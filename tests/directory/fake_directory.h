#pragma once

// A fake station directory for client tests: TLS mirrors on the loopback interface named
// by a server-list route, with the directory's answer shapes. The client trusts the test
// CA through its test-only configuration; nothing ignores TLS errors.

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "concurrency/clock.h"
#include "directory/radio_browser_client.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/wait_until.h"

namespace tovalune::directory_test {

inline test::Response jsonResponse(std::string body) {
  return test::Response::fixed(std::move(body), "application/json");
}

// One QCoreApplication and one certificate set for the whole suite.
class DirectoryTestEnvironment {
 public:
  static void start() {
    if (QCoreApplication::instance() == nullptr) application() = std::make_unique<QCoreApplication>(argc, argv);
    if (!pki()) {
      tempDir() = std::make_unique<test::TempDir>("tovalune-directory");
      pki() = test::TestPki::generate(tempDir()->path());
    }
  }
  static const test::TestPki& certificates() { return *pki(); }

 private:
  static std::unique_ptr<QCoreApplication>& application() {
    static std::unique_ptr<QCoreApplication> instance;
    return instance;
  }
  static std::unique_ptr<test::TempDir>& tempDir() {
    static std::unique_ptr<test::TempDir> instance;
    return instance;
  }
  static std::optional<test::TestPki>& pki() {
    static std::optional<test::TestPki> instance;
    return instance;
  }
  static inline int argc = 1;
  static inline char name[] = "tovalune-directory-test";
  static inline char* argv[] = {name, nullptr};
};

class FakeDirectory {
 public:
  explicit FakeDirectory(std::size_t mirrorCount = 2) {
    for (std::size_t i = 0; i < mirrorCount; ++i) {
      mirrors.push_back(std::make_unique<test::LoopbackServer>(tlsOptions()));
    }
    listMirrors();
  }

  test::LoopbackServer& addMirror() {
    mirrors.push_back(std::make_unique<test::LoopbackServer>(tlsOptions()));
    listMirrors();
    return *mirrors.back();
  }

  // The server list names every mirror as "127.0.0.1:<port>".
  void listMirrors() {
    nlohmann::json servers = nlohmann::json::array();
    for (const auto& mirror : mirrors) {
      servers.push_back({{"ip", "127.0.0.1"}, {"name", "127.0.0.1:" + std::to_string(mirror->port())}});
    }
    serverList.route("/json/servers", test::Response::fixed(servers.dump(), "application/json"));
  }

  // The same route on every mirror.
  void routeAll(const std::string& key, const test::Response& response) {
    for (const auto& mirror : mirrors) mirror->route(key, response);
  }

  std::size_t mirrorRequestCount() const {
    std::size_t count = 0;
    for (const auto& mirror : mirrors) count += mirror->requestCount();
    return count;
  }
  std::vector<test::CapturedRequest> mirrorRequests() const {
    std::vector<test::CapturedRequest> all;
    for (const auto& mirror : mirrors) {
      for (auto& request : mirror->requests()) all.push_back(std::move(request));
    }
    return all;
  }

  RadioBrowserClient::Configuration configuration(const WallClock& clock, std::string locale = "en_US") const {
    RadioBrowserClient::Configuration configuration;
    configuration.serverListURL = net::Url::parse(serverList.url("/json/servers")).value();
    configuration.inactivityTimeout = std::chrono::milliseconds(1'500);
    configuration.requestTimeout = std::chrono::milliseconds(3'000);
    configuration.shuffleSeed = 7;
    configuration.clock = &clock;
    configuration.locale = std::move(locale);
    configuration.extraCertificateAuthorityFile = DirectoryTestEnvironment::certificates().caCertificate.string();
    return configuration;
  }

  test::LoopbackServer serverList{tlsOptions()};
  std::vector<std::unique_ptr<test::LoopbackServer>> mirrors;

 private:
  static test::LoopbackServerOptions tlsOptions() {
    return {.tls = DirectoryTestEnvironment::certificates().server, .alsoIPv6 = false};
  }
};

// Runs the Qt event loop until a client operation reports.
template <class T>
DirectoryResult<T> await(const std::function<void(RadioBrowserClient::Completion<T>)>& start) {
  std::optional<DirectoryResult<T>> result;
  start([&result](DirectoryResult<T> value) { result.emplace(std::move(value)); });
  if (!test::waitUntil(test::pumpQtEvents, [&result] { return result.has_value(); })) {
    return RadioBrowserClientError::network("the test gave up waiting");
  }
  return std::move(*result);
}

}  // namespace tovalune::directory_test
