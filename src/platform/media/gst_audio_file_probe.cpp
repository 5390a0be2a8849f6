#include "platform/media/gst_audio_file_probe.h"

#include <gst/pbutils/pbutils.h>

#include <memory>

#include "platform/media/gst_handles.h"

namespace tovalune::platform {

namespace {

struct DiscovererUnref {
    void operator()(GstDiscoverer* discoverer) const { g_object_unref(discoverer); }
};
struct InfoUnref {
    void operator()(GstDiscovererInfo* info) const { gst_discoverer_info_unref(info); }
};
struct StreamListFree {
    void operator()(GList* list) const { gst_discoverer_stream_info_list_free(list); }
};

}  // namespace

bool fileHasAudioStream(const std::filesystem::path& file, std::chrono::milliseconds timeout)
{
    gst_init(nullptr, nullptr);
    GError* rawError = nullptr;
    const gst::StringPtr uri(gst_filename_to_uri(file.c_str(), &rawError));
    gst::ErrorPtr error(rawError);
    if (!uri)
        return false;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    const std::unique_ptr<GstDiscoverer, DiscovererUnref> discoverer(
        gst_discoverer_new(static_cast<GstClockTime>(nanoseconds), &rawError));
    error.reset(rawError);
    if (!discoverer)
        return false;
    rawError = nullptr;
    const std::unique_ptr<GstDiscovererInfo, InfoUnref> info(
        gst_discoverer_discover_uri(discoverer.get(), uri.get(), &rawError));
    error.reset(rawError);
    if (!info || gst_discoverer_info_get_result(info.get()) != GST_DISCOVERER_OK)
        return false;
    const std::unique_ptr<GList, StreamListFree> audio(gst_discoverer_info_get_audio_streams(info.get()));
    return audio != nullptr;
}

}  // namespace tovalune::platform
