/*
 * Checks two helpers for the local hop: the URL test that picks loopback HTTP addresses, and the
 * call that clears an HTTP source's timeout and retries. The second test is skipped when the
 * souphttpsrc element is not installed.
 */
#include <gtest/gtest.h>
#include <gst/gst.h>

#include <string>
#include <vector>

#include "platform/media/gst_handles.h"
#include "platform/media/local_hop_source.h"

namespace tovalune::platform {
namespace {

TEST(LocalHopSource, OnlyLoopbackHttpURLsAreTheLocalHop)
{
    // Only plain http to a loopback host counts: any 127.x.x.x address, [::1] or localhost; https
    // and hostnames that merely start with "127." do not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://127.0.0.1:40123/TOKEN/stream", true},
        {"http://127.1.2.3/x", true},
        {"http://[::1]:8000/x", true},
        {"http://localhost:8000/x", true},
        {"https://127.0.0.1/x", false},
        {"http://127.example.com/x", false},
        {"http://radio.example/live.mp3", false},
        {"http://10.0.0.1/x", false},
        {"not a url", false},
    };
    for (const auto& [url, isLocal] : cases)
        EXPECT_EQ(isLocalHopURL(url), isLocal) << url;
}

TEST(LocalHopSource, TheHttpSourceKeepsNoTimeoutAndNoRetries)
{
    gst_init(nullptr, nullptr);
    const gst::ElementPtr source = gst::makeElement("souphttpsrc");
    if (!source)
        GTEST_SKIP() << "souphttpsrc is not installed";
    guint timeout = 0;
    gint retries = 0;
    // Reads the element's defaults first, so the test shows that the call changed them.
    g_object_get(source.get(), "timeout", &timeout, "retries", &retries, nullptr);
    ASSERT_NE(timeout, 0U);  // GStreamer's own default: a 15 s stall would reconnect

    disableSourceTimeoutAndRetries(source.get());

    g_object_get(source.get(), "timeout", &timeout, "retries", &retries, nullptr);
    EXPECT_EQ(timeout, 0U);
    EXPECT_EQ(retries, 0);

    // Sources without these properties are left alone.
    const gst::ElementPtr other = gst::makeElement("fakesrc");
    ASSERT_TRUE(other);
    disableSourceTimeoutAndRetries(other.get());
}

}  // namespace
}  // namespace tovalune::platform
