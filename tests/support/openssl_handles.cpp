/*
 * Turns the oldest queued OpenSSL error into text and empties the error queue.
 */
#include "support/openssl_handles.h"

#include <openssl/err.h>

#include <array>

namespace tovalune::test {

std::string takeOpenSslError()
{
    const unsigned long code = ERR_get_error();
    // Clears the rest of the queue so leftover errors do not show up in later messages.
    ERR_clear_error();
    if (code == 0) {
        return "no OpenSSL error queued";
    }
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

} // namespace tovalune::test
