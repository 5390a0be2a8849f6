#pragma once

// A loopback HTTPS stand-in for the AudD recognition API: it answers recognition requests with
// the service's real sample answers (tests/fixtures/audd) or with bodies built from them, and
// keeps every upload for the test to take apart. The server certificate is issued by a test
// authority that clients must be told to trust (caCertificate()).
//
//   AudDFakeService audd;
//   audd.answerWith({auddSampleAnswer("no_match_result_null")});
//   ... point the client at audd.endpoint() trusting audd.caCertificate() ...
//   ASSERT_TRUE(audd.waitForUploads(1));
//   EXPECT_EQ(audd.uploads()[0].field("api_token"), "token");

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/captured_request.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace tovalune::test {

// The body of tests/fixtures/audd/<name>.json; throws std::runtime_error when it is missing.
std::string auddSampleAnswer(std::string_view name);

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::optional<std::string> fileName;
    std::optional<std::string> contentType;
    std::string body;
};

// None when the request is not a well-formed multipart/form-data POST.
std::optional<std::vector<FormPart>> parseMultipartForm(const CapturedRequest& request);

// A recognition request as the fake received it.
struct AudDUpload {
    CapturedRequest request;
    std::vector<FormPart> parts;

    // The body of the first part with this name; none when there is none.
    std::optional<std::string> field(std::string_view name) const;
    const FormPart* part(std::string_view name) const;
};

class AudDFakeService {
public:
    // Builds the body of the answer to the n-th upload (from 0).
    using Answerer = std::function<std::string(const AudDUpload& upload, std::size_t index)>;

    AudDFakeService();
    ~AudDFakeService();

    // "https://127.0.0.1:<port>/".
    std::string endpoint() const;
    const std::filesystem::path& caCertificate() const { return pki_.caCertificate; }

    // Bodies for successive uploads, the last one repeating.
    void answerWith(std::vector<std::string> bodies);
    void answerWith(Answerer answerer);

    // Uploads that parsed as a form, in arrival order.
    std::vector<AudDUpload> uploads() const;
    bool waitForUploads(std::size_t count, std::chrono::milliseconds timeout = LoopbackServer::kDefaultWait) const;
    LoopbackServer& server() { return *server_; }

private:
    struct State;
    TempDir directory_;
    TestPki pki_;
    std::shared_ptr<State> state_;
    std::unique_ptr<LoopbackServer> server_;
};

}  // namespace tovalune::test
