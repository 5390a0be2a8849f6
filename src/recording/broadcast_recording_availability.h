#pragma once

// Whether a recording can start now: unavailable with a reason shown to the user, or
// available with the extension of the file it would write. Two availabilities are
// equal when they are the same case with equal texts.

#include <string>
#include <string_view>

namespace tovalune {

class BroadcastRecordingAvailability {
public:
    enum class Case { unavailable, available };

    // The reasons the player and the capture give.
    static constexpr std::string_view kStartPlayingReason = "Start playing a station to record";
    static constexpr std::string_view kWaitingForFormatReason = "Waiting for the stream format";
    static constexpr std::string_view kWaitingForOggHeadersReason = "Waiting for the Ogg codec headers";
    static constexpr std::string_view kEncryptedHlsReason = "Encrypted HLS streams cannot be recorded";
    static constexpr std::string_view kByteRangeHlsReason = "Byte-range HLS streams cannot be recorded";

    // unavailable("Start playing a station to record")
    BroadcastRecordingAvailability();

    static BroadcastRecordingAvailability unavailable(std::string reason);
    // "mp3", "aac", "ts", "mp4", "opus" or "ogg".
    static BroadcastRecordingAvailability available(std::string fileExtension);

    Case availabilityCase() const { return case_; }
    bool isAvailable() const { return case_ == Case::available; }
    // unavailable: the reason; available: empty.
    const std::string& reason() const { return reason_; }
    // available: the extension; unavailable: empty.
    const std::string& fileExtension() const { return fileExtension_; }

    friend bool operator==(const BroadcastRecordingAvailability&, const BroadcastRecordingAvailability&) = default;

private:
    Case case_ = Case::unavailable;
    std::string reason_;
    std::string fileExtension_;
};

}  // namespace tovalune
