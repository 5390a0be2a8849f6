/*
 * Owning GStreamer handles: makeElement and Pipeline sink the floating reference so their pointer
 * holds the only one, Pipeline sets its element to NULL before that reference drops, and
 * BufferMapping unmaps only what it mapped.
 */
#include "platform/media/gst_handles.h"

namespace tovalune::platform::gst {

ElementPtr makeElement(const char* factoryName) {
    GstElement* element = gst_element_factory_make(factoryName, nullptr);
    if (element == nullptr) {
        return nullptr;
    }
    return ElementPtr(GST_ELEMENT(gst_object_ref_sink(element)));
}

Pipeline::Pipeline() : pipeline_(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)))) {}

Pipeline::~Pipeline() { stop(); }

void Pipeline::stop() {
    if (pipeline_) {
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    }
}

BufferMapping::BufferMapping(GstBuffer* buffer) : buffer_(buffer) {
    // Stays false for a null buffer or a failed map, so the destructor never unmaps memory that
    // was not mapped.
    mapped_ = buffer_ != nullptr && gst_buffer_map(buffer_, &info_, GST_MAP_READ);
}

BufferMapping::~BufferMapping() {
    if (mapped_) {
        gst_buffer_unmap(buffer_, &info_);
    }
}

}  // namespace tovalune::platform::gst
