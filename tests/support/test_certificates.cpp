/*
 * Builds throwaway certificate chains with OpenSSL: each authority owns a fresh P-256 key and a
 * self-signed certificate, and issues leaf certificates whose issuer name, authority key
 * identifier and signature all come from that authority's certificate and key. Keys and
 * certificates live in owning handles and are only turned into PEM text when written out.
 * TestPki::generate makes two independent authorities and signs four leaves with them, so tests
 * get matching, mismatched, wrong-host and expired identities from one call. Any OpenSSL failure
 * goes through requireOpenSsl, and failed file writes throw std::runtime_error.
 */
#include "support/test_certificates.h"

#include "support/openssl_handles.h"

#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace tovalune::test {

namespace {

constexpr long kSecondsPerDay = 24L * 60 * 60;
constexpr int kCaValidityDays = 3650;

// A new key on each call, so no two certificates share one.
EvpPkeyPtr generateKey()
{
    EvpPkeyPtr key(EVP_EC_gen("P-256"));
    requireOpenSsl(key != nullptr, "EC key generation");
    return key;
}

std::string pemOf(X509* certificate)
{
    // The memory BIO collects the PEM text; its buffer belongs to the BIO, so it is copied into
    // the string before the BIO is freed at return.
    BioPtr bio(BIO_new(BIO_s_mem()));
    requireOpenSsl(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM certificate");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pemOf(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    requireOpenSsl(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
                   "PEM private key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// A bare file name has no parent, so no folders are created for it.
void writeText(const std::filesystem::path& file, const std::string& text)
{
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
    stream.close();
    if (!stream) {
        throw std::runtime_error("could not write " + file.string());
    }
}

// The subject has two entries, O then CN; the -1 length lets OpenSSL measure the NUL-terminated
// text, and location -1 appends each entry after the previous one.
X509NamePtr nameWithCommonName(std::string_view commonName)
{
    X509NamePtr name(X509_NAME_new());
    requireOpenSsl(name != nullptr, "X509 name");
    const std::string text(commonName);
    requireOpenSsl(X509_NAME_add_entry_by_txt(name.get(), "O", MBSTRING_UTF8,
                                              reinterpret_cast<const unsigned char*>("Tovalune Tests"), -1, -1, 0) == 1,
                   "X509 name O");
    requireOpenSsl(X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8,
                                              reinterpret_cast<const unsigned char*>(text.c_str()), -1, -1, 0) == 1,
                   "X509 name CN");
    return name;
}

// A fresh certificate with a random positive serial, the validity window, subject and public key.
X509Ptr newCertificate(const X509_NAME* subject, EVP_PKEY* publicKey, int validFromDaysAgo, int validForDays)
{
    X509Ptr certificate(X509_new());
    requireOpenSsl(certificate != nullptr, "X509 allocation");
    // Version is zero-based: 2 means an X.509 v3 certificate, which the extensions added later
    // require.
    requireOpenSsl(X509_set_version(certificate.get(), 2) == 1, "X509 version");

    std::uint64_t serial = 0;
    requireOpenSsl(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "serial number");
    // Shifting right keeps the value below 2^63, e.g. all-ones random bytes become
    // 0x7FFFFFFFFFFFFFFF.
    serial = (serial >> 1) | 1; // positive and never zero
    requireOpenSsl(ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), serial) == 1, "X509 serial");

    // Both times are offsets from now; multiplying by the long constant does the arithmetic in
    // long.
    requireOpenSsl(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -validFromDaysAgo * kSecondsPerDay) != nullptr,
                   "X509 notBefore");
    // notAfter is validForDays after notBefore, so its offset from now is validForDays -
    // validFromDaysAgo: the defaults 30 and 1 give 29 days ahead, while 1 and 30 give 29 days ago,
    // already expired.
    requireOpenSsl(X509_gmtime_adj(X509_getm_notAfter(certificate.get()),
                                   static_cast<long>(validForDays - validFromDaysAgo) * kSecondsPerDay) != nullptr,
                   "X509 notAfter");
    requireOpenSsl(X509_set_subject_name(certificate.get(), subject) == 1, "X509 subject");
    requireOpenSsl(X509_set_pubkey(certificate.get(), publicKey) == 1, "X509 public key");
    return certificate;
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    // No configuration database is needed, since every extension value is spelled out inline.
    X509V3_set_ctx_nodb(&context);
    // The issuer supplies the key identifier that "keyid:always" copies, and the subject
    // certificate supplies the public key hashed by "hash".
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509ExtensionPtr extension(X509V3_EXT_nconf_nid(nullptr, &context, nid, value.c_str()));
    requireOpenSsl(extension != nullptr, "X509 extension " + value);
    requireOpenSsl(X509_add_ext(certificate, extension.get(), -1) == 1, "X509 add extension " + value);
}

} // namespace

// Kept behind a pointer so that OpenSSL types stay out of the header; the PEM text is rendered
// once when the certificate is generated.
struct TestCertificateAuthority::State {
    EvpPkeyPtr key;
    X509Ptr certificate;
    std::string certificatePem;
};

// Defined here, where State is complete, because unique_ptr<State> needs its full type to be
// destroyed or moved.
TestCertificateAuthority::TestCertificateAuthority(std::unique_ptr<State> state) : state_(std::move(state)) {}
TestCertificateAuthority::~TestCertificateAuthority() = default;
TestCertificateAuthority::TestCertificateAuthority(TestCertificateAuthority&&) noexcept = default;
TestCertificateAuthority& TestCertificateAuthority::operator=(TestCertificateAuthority&&) noexcept = default;

TestCertificateAuthority TestCertificateAuthority::generate(std::string_view commonName)
{
    auto state = std::make_unique<State>();
    state->key = generateKey();
    const X509NamePtr name = nameWithCommonName(commonName);
    // Valid from one day ago, so clock skew does not make a fresh CA look not yet valid.
    state->certificate = newCertificate(name.get(), state->key.get(), 1, kCaValidityDays);
    X509* certificate = state->certificate.get();
    // Self-signed: the issuer name equals the subject name.
    requireOpenSsl(X509_set_issuer_name(certificate, name.get()) == 1, "X509 issuer");
    addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The subject key identifier must come before the authority key identifier, because
    // "keyid:always" reads the issuer's identifier and the issuer here is this same certificate.
    addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    addExtension(certificate, certificate, NID_authority_key_identifier, "keyid:always");
    // Signed last, because the signature covers every field and extension set above.
    requireOpenSsl(X509_sign(certificate, state->key.get(), EVP_sha256()) > 0, "CA signature");
    state->certificatePem = pemOf(certificate);
    return TestCertificateAuthority(std::move(state));
}

const std::string& TestCertificateAuthority::certificatePem() const
{
    return state_->certificatePem;
}

std::filesystem::path TestCertificateAuthority::writeCertificate(const std::filesystem::path& file) const
{
    writeText(file, state_->certificatePem);
    return file;
}

TlsIdentity TestCertificateAuthority::issueServerCertificate(const ServerCertificateOptions& options,
                                                             const std::filesystem::path& directory,
                                                             std::string_view baseName) const
{
    // With neither list, the subjectAltName would be empty and no default common name could be
    // picked.
    if (options.dnsNames.empty() && options.ipAddresses.empty()) {
        throw std::invalid_argument("a server certificate needs at least one DNS name or IP address");
    }
    // Appended piece by piece: GCC 12 sees a false overlap in "," + std::string(...).
    std::string subjectAltName;
    const auto addName = [&subjectAltName](std::string_view kind, const std::string& name) {
        if (!subjectAltName.empty()) {
            subjectAltName += ',';
        }
        subjectAltName += kind;
        subjectAltName += name;
    };
    for (const std::string& dnsName : options.dnsNames) {
        addName("DNS:", dnsName);
    }
    for (const std::string& address : options.ipAddresses) {
        addName("IP:", address);
    }
    std::string commonName = options.commonName;
    if (commonName.empty()) {
        // front() has an element, since the check above guarantees that one of the lists is not
        // empty.
        commonName = options.dnsNames.empty() ? options.ipAddresses.front() : options.dnsNames.front();
    }

    const EvpPkeyPtr key = generateKey();
    const X509NamePtr name = nameWithCommonName(commonName);
    const X509Ptr certificate = newCertificate(name.get(), key.get(), options.validFromDaysAgo, options.validForDays);
    // The issuer name must equal the CA's subject so that verifiers can link the leaf to the CA.
    requireOpenSsl(X509_set_issuer_name(certificate.get(), X509_get_subject_name(state_->certificate.get())) == 1,
                   "X509 issuer");
    X509* issuer = state_->certificate.get();
    addExtension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), issuer, NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), issuer, NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), issuer, NID_authority_key_identifier, "keyid:always");
    addExtension(certificate.get(), issuer, NID_subject_alt_name, subjectAltName);
    // Signed with the CA's key, not the leaf's own key.
    requireOpenSsl(X509_sign(certificate.get(), state_->key.get(), EVP_sha256()) > 0, "server certificate signature");

    TlsIdentity identity;
    identity.certificate = directory / (std::string(baseName) + ".crt");
    identity.privateKey = directory / (std::string(baseName) + ".key");
    writeText(identity.certificate, pemOf(certificate.get()));
    writeText(identity.privateKey, pemOf(key.get()));
    // The unencrypted key file is left readable and writable by its owner only.
    std::filesystem::permissions(identity.privateKey, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return identity;
}

TestPki TestPki::generate(const std::filesystem::path& directory)
{
    const TestCertificateAuthority trusted = TestCertificateAuthority::generate("Tovalune Test CA");
    // Each authority has its own key, so leaves from the untrusted CA fail verification against
    // the trusted CA's certificate even though the names match.
    const TestCertificateAuthority untrusted = TestCertificateAuthority::generate("Tovalune Untrusted CA");

    ServerCertificateOptions loopback;
    loopback.dnsNames = {"localhost"};
    loopback.ipAddresses = {"127.0.0.1", "::1"};
    ServerCertificateOptions otherHost;
    otherHost.dnsNames = {"other.invalid"};
    // The copy keeps the loopback names; the window then runs from 30 days ago to 29 days ago.
    ServerCertificateOptions expired = loopback;
    expired.validFromDaysAgo = 30;
    expired.validForDays = 1;

    TestPki pki;
    // The file names are fixed, so a second call on the same directory replaces the earlier files.
    pki.caCertificate = trusted.writeCertificate(directory / "ca.crt");
    pki.untrustedCaCertificate = untrusted.writeCertificate(directory / "untrusted-ca.crt");
    pki.server = trusted.issueServerCertificate(loopback, directory, "server");
    pki.serverFromUntrustedCa = untrusted.issueServerCertificate(loopback, directory, "server-untrusted");
    pki.serverForOtherHost = trusted.issueServerCertificate(otherHost, directory, "server-other-host");
    pki.expiredServer = trusted.issueServerCertificate(expired, directory, "server-expired");
    return pki;
}

} // namespace tovalune::test
