/*
 * Builds the two cases of availability. A default-constructed value is unavailable with the
 * start-playing reason; each factory sets its case and exactly one of the two texts.
 */
#include "recording/broadcast_recording_availability.h"

#include <utility>

namespace tovalune {

BroadcastRecordingAvailability::BroadcastRecordingAvailability() : reason_(kStartPlayingReason) {}

BroadcastRecordingAvailability BroadcastRecordingAvailability::unavailable(std::string reason)
{
    BroadcastRecordingAvailability availability;
    availability.case_ = Case::unavailable;
    availability.reason_ = std::move(reason);
    return availability;
}

BroadcastRecordingAvailability BroadcastRecordingAvailability::available(std::string fileExtension)
{
    BroadcastRecordingAvailability availability;
    availability.case_ = Case::available;
    // The default constructor filled in the start-playing reason. Clearing it keeps the rule that
    // an available value has an empty reason, which the defaulted equality also compares.
    availability.reason_.clear();
    availability.fileExtension_ = std::move(fileExtension);
    return availability;
}

}  // namespace tovalune
