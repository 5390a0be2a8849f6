#pragma once

// Certificates for TLS tests, generated at run time with OpenSSL 3 (EC P-256 keys, SHA-256
// signatures): a test CA, server certificates it signs for chosen host names and IP addresses,
// and a second, untrusted CA for negative tests. Everything is written as PEM files so that the
// loopback server, OpenSSL clients and Qt (QSslCertificate::fromPath) can load it.
// Failures throw std::runtime_error.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovalune::test {

// A certificate and its private key as PEM files: what a TLS server presents.
struct TlsIdentity {
    std::filesystem::path certificate; // the leaf certificate (PEM)
    std::filesystem::path privateKey;  // unencrypted PKCS#8 (PEM)
};

struct ServerCertificateOptions {
    std::vector<std::string> dnsNames;    // subjectAltName DNS entries, e.g. "localhost"
    std::vector<std::string> ipAddresses; // subjectAltName IP entries, e.g. "127.0.0.1", "::1"
    std::string commonName;               // empty: the first DNS name, else the first IP address
    int validFromDaysAgo = 1;             // notBefore = now - this many days
    int validForDays = 30;                // notAfter = notBefore + this many days (1/30 gives an expired one)
};

class TestCertificateAuthority {
public:
    // A new key and a self-signed CA certificate (basicConstraints CA:TRUE, keyCertSign).
    static TestCertificateAuthority generate(std::string_view commonName);

    ~TestCertificateAuthority();
    TestCertificateAuthority(TestCertificateAuthority&&) noexcept;
    TestCertificateAuthority& operator=(TestCertificateAuthority&&) noexcept;

    const std::string& certificatePem() const;
    // Writes certificatePem() to `file` (parents created) and returns it.
    std::filesystem::path writeCertificate(const std::filesystem::path& file) const;

    // A new key and a server certificate signed by this CA (serverAuth), written as
    // <directory>/<baseName>.crt and <directory>/<baseName>.key.
    TlsIdentity issueServerCertificate(const ServerCertificateOptions& options, const std::filesystem::path& directory,
                                       std::string_view baseName) const;

private:
    struct State;
    explicit TestCertificateAuthority(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The usual set for loopback TLS tests, generated into one directory (e.g. a TempDir).
struct TestPki {
    static TestPki generate(const std::filesystem::path& directory);

    std::filesystem::path caCertificate;          // trust this CA ("Tovalune Test CA")
    std::filesystem::path untrustedCaCertificate; // a second CA ("Tovalune Untrusted CA"): trusting only it must fail
    TlsIdentity server;                           // "localhost", 127.0.0.1 and ::1, signed by the trusted CA
    TlsIdentity serverFromUntrustedCa;            // the same names, signed by the untrusted CA
    TlsIdentity serverForOtherHost;               // only "other.invalid", signed by the trusted CA
    TlsIdentity expiredServer;                    // the names of `server`, signed by the trusted CA, expired
};

} // namespace tovalune::test
