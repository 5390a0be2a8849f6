/*
 * Decides whether a URL names a loopback HTTP host, and clears the time-out and retries of a
 * source element, checking each property by name, writability and value type before setting it so
 * that elements without a matching property are left untouched.
 */
#include "platform/media/local_hop_source.h"

#include <arpa/inet.h>

#include <string>

#include "net/url.h"

namespace tovalune::platform {

namespace {

bool hasProperty(GstElement* element, const char* name, GType type)
{
    const GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
    // The type check matters because g_object_set reads its variable argument as the property's
    // value type; a guint passed for a property of another type would be read wrongly.
    return spec != nullptr && (spec->flags & G_PARAM_WRITABLE) != 0 && G_PARAM_SPEC_VALUE_TYPE(spec) == type;
}

} // namespace

bool isLocalHopURL(std::string_view url)
{
    const auto parsed = net::Url::parse(url);
    if (!parsed || parsed->schemeLowercased() != "http")
        return false;
    const std::string host = parsed->decodedHost();
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1)
        return (ntohl(address.s_addr) >> 24) == 127;
    return host == "localhost" || host == "::1";
}

void disableSourceTimeoutAndRetries(GstElement* source)
{
    if (hasProperty(source, "timeout", G_TYPE_UINT))
        g_object_set(source, "timeout", guint{0}, nullptr);
    if (hasProperty(source, "retries", G_TYPE_INT))
        g_object_set(source, "retries", gint{0}, nullptr);
}

} // namespace tovalune::platform
