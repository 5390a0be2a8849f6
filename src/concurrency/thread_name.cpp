#include "concurrency/thread_name.h"

#include <pthread.h>

#include <string>

namespace tovalune::detail {
namespace {

// Linux keeps 15 bytes of a thread name. Labels start with the bundle
// identifier, so their end is the part that tells threads apart.
constexpr std::size_t kThreadNameLength = 15;

} // namespace

void nameCurrentThread(std::string_view label)
{
    if (label.size() > kThreadNameLength)
        label.remove_prefix(label.size() - kThreadNameLength);
    const std::string name(label);
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace tovalune::detail
