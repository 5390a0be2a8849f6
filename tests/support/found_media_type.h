#pragma once

// What GStreamer's type-finding takes a file's bytes for, as a player built on it would:
// the media type of the caps it finds, or empty when it finds none.

#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/gst_handles.h"

namespace tovalune::test {

inline std::string foundMediaType(const std::vector<std::uint8_t>& bytes)
{
    gst_init(nullptr, nullptr);
    const platform::gst::CapsPtr caps(gst_type_find_helper_for_data(nullptr, bytes.data(), bytes.size(), nullptr));
    if (!caps || gst_caps_is_empty(caps.get()))
        return {};
    return gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
}

}  // namespace tovalune::test
