#pragma once

// Keeps the title lines of a station that changes its title many times a second to about
// one a second. A line within a second of the last one written is held, a newer one taking
// its place, and written when the second is over with the number of lines left out:
//   track title station=Flood ... title=Flood - 40 ... (38 titles not logged)
// A station with a title every few minutes has each one written at once. Pure logic: the
// caller gives the time and writes the lines.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tovalune {

class TitleLogPacer {
public:
    using Time = std::chrono::nanoseconds;

    // The shortest time between two written lines.
    static constexpr Time kInterval = std::chrono::seconds(1);

    // A line at `now`: returned when it is to be written now, otherwise held.
    std::optional<std::string> pace(std::string line, Time now);
    // The held line once its time has come at `now`.
    std::optional<std::string> takeDue(Time now);
    // The held line whether due or not: before a line that is not paced, so the log keeps
    // its order, or when the station's titles end.
    std::optional<std::string> takeHeld(Time now);
    // When the held line falls due; none while nothing is held.
    std::optional<Time> heldLineDueAt() const;
    // Starts again as for a new station, dropping a held line.
    void reset();

private:
    std::string written(std::string line, Time now);

    std::optional<Time> lastWrittenAt_;
    std::optional<std::string> held_;
    // Held lines that a newer one replaced since the last written line.
    std::int64_t notWritten_ = 0;
};

} // namespace tovalune
