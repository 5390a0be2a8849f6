/*
 * Maps each log type to its field name, and by default a sink keeps every category and type.
 */
#include "platform/logsink/log_sink.h"

namespace tovalune::platform {

std::string_view logTypeName(LogType type) {
    switch (type) {
        case LogType::debug: return "debug";
        case LogType::info: return "info";
        case LogType::defaultType: return "default";
        case LogType::error: return "error";
        case LogType::fault: return "fault";
    }
    // This covers a value outside the enumerators.
    return "default";
}

bool LogSink::isEnabled(std::string_view, LogType) const { return true; }

}  // namespace tovalune::platform
