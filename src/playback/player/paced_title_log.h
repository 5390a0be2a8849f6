#pragma once

// Where the player writes its "track title" lines (notice, "playback"). Lines of station
// titles are paced to about one a second (TitleLogPacer); a held line is written by a timer
// when its second is over. Other lines are written at once, after a held one. Main thread.

#include <string>

#include "concurrency/main_thread.h"
#include "concurrency/scheduled_task.h"
#include "playback/player/title_log_pacer.h"

namespace tovalune {

class PacedTitleLog {
public:
    // `mainThread` must outlive the log; its clock paces the lines.
    explicit PacedTitleLog(MainThread& mainThread);

    // Whether a line would be written now: callers build lines only then.
    static bool isEnabled();

    void writeStationTitle(std::string line);
    void write(std::string line);
    // The station's titles end: a held line is written now, and the next station starts afresh.
    void end();

private:
    static void emit(const std::string& line);
    void writeHeldLine();
    void writeDueLine();
    void scheduleHeldLine();

    MainThread& mainThread_;
    TitleLogPacer pacer_;
    ScheduledTask heldLineTimer_;
    bool isHeldLineScheduled_ = false;
};

} // namespace tovalune
