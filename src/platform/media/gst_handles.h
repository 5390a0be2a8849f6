#pragma once

// Owning handles for the GStreamer objects this layer touches, so every reference is
// dropped on every path.

#include <gst/gst.h>

#include <memory>

namespace tovalune::platform::gst {

struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct MessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct SampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
struct CapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct BufferUnref {
    void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct StringFree {
    void operator()(gchar* text) const { g_free(text); }
};

using ElementPtr = std::unique_ptr<GstElement, ObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, ObjectUnref>;
using PadPtr = std::unique_ptr<GstPad, ObjectUnref>;
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;
using CapsPtr = std::unique_ptr<GstCaps, CapsUnref>;
using BufferPtr = std::unique_ptr<GstBuffer, BufferUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using StringPtr = std::unique_ptr<gchar, StringFree>;

// A new element of the named factory, owned outright (its floating reference sunk);
// null when the plugin is not installed.
ElementPtr makeElement(const char* factoryName);

// A pipeline that is brought to the NULL state, which stops its streaming threads,
// before its last reference goes.
class Pipeline {
public:
    Pipeline();
    ~Pipeline();

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    GstElement* element() const { return pipeline_.get(); }
    GstBin* bin() const { return GST_BIN(pipeline_.get()); }
    // Stops the pipeline now; later calls do nothing more.
    void stop();

private:
    ElementPtr pipeline_;
};

// A readable mapping of a buffer's memory, unmapped when it goes.
class BufferMapping {
public:
    explicit BufferMapping(GstBuffer* buffer);
    ~BufferMapping();

    BufferMapping(const BufferMapping&) = delete;
    BufferMapping& operator=(const BufferMapping&) = delete;

    bool isValid() const { return mapped_; }
    const guint8* data() const { return info_.data; }
    gsize size() const { return info_.size; }

private:
    GstBuffer* buffer_;
    GstMapInfo info_{};
    bool mapped_ = false;
};

}  // namespace tovalune::platform::gst
