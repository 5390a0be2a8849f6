/*
 * Maps each remux error to the text shown to the user; the empty text after the switch covers a
 * value outside the enumeration.
 */
#include "playback/ogg/ogg_remux_error.h"

namespace tovalune {

std::string_view describe(OggRemuxError error) {
    switch (error) {
    case OggRemuxError::alreadyRecording:
        return "An Ogg recording is already active.";
    case OggRemuxError::notRecording:
        return "There is no active Ogg recording.";
    case OggRemuxError::headersUnavailable:
        return "Waiting for the Ogg codec headers.";
    case OggRemuxError::noCompleteAudio:
        return "The Ogg stream did not provide a complete audio page.";
    }
    return {};
}

}  // namespace tovalune
