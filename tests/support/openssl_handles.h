#pragma once

// Owning handles for the OpenSSL objects the test support creates (keys, certificates, TLS contexts).

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tovalune::test {

template <auto FreeFunction>
struct OpenSslDeleter {
    template <class T>
    void operator()(T* pointer) const
    {
        FreeFunction(pointer);
    }
};

using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, OpenSslDeleter<X509_free>>;
using X509NamePtr = std::unique_ptr<X509_NAME, OpenSslDeleter<X509_NAME_free>>;
using X509ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO_free_all>>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, OpenSslDeleter<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, OpenSslDeleter<SSL_free>>;

// The oldest queued OpenSSL error as text, for exception messages; clears the queue.
std::string takeOpenSslError();

// Throws std::runtime_error with `what` and the queued OpenSSL error when `ok` is false.
inline void requireOpenSsl(bool ok, const std::string& what)
{
    if (!ok) {
        throw std::runtime_error(what + ": " + takeOpenSslError());
    }
}

} // namespace tovalune::test
