#pragma once

// Without a recognition service no song is identified, so nothing reaches the playback
// history, the favourites or the song notifications. The windows that speak of those add one
// sentence that says so and where the AudD token goes; when the token file is there but
// refused, why and what to run; when AudD refused the token in this run, where the token came
// from, to be checked there.

#include <optional>
#include <string>

namespace tovalune {

namespace platform {
class RecognitionSessionFactory;
}

// None when songs can be identified in this run (`sessions` is available). The token file and
// the service's refusal are looked at on every call: a window asks when it is shown.
std::optional<std::string> songIdentificationNote(const platform::RecognitionSessionFactory* sessions);

} // namespace tovalune
