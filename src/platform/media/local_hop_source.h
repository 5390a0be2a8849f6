#pragma once

// The streaming player reads from the program's own loopback proxy. GStreamer's HTTP
// source gives up on a read after its own time-out (15 s) and reconnects with a Range
// request, which a live stream cannot serve: a station that pauses would fail with
// "Server does not support seeking." instead of staying stalled until the caller
// restarts it. On the local hop the source therefore keeps no time-out and no retries.

#include <gst/gst.h>

#include <string_view>

namespace tovalune::platform {

// An http URL whose host is a loopback address (127.0.0.0/8, ::1 or "localhost").
bool isLocalHopURL(std::string_view url);

// Sets "timeout" to 0 (none) and "retries" to 0 on a source element that has them (the
// souphttpsrc of playbin); other sources are left alone.
void disableSourceTimeoutAndRetries(GstElement* source);

} // namespace tovalune::platform
