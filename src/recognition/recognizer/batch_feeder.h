#pragma once

// Decodes one captured batch and feeds its audio to the window's recognition session,
// logging each step in the "recognition" category. Runs on the batch pump, which waits for it:
// at most one batch per recogniser is decoded at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/media/audio_batch_decoder.h"
#include "platform/recognition/recognition_session.h"

namespace tovalune {
class CancellationToken;
}

namespace tovalune::recognition {

// Less than this is well under a second of audio at the lowest stream bit rates, too
// little to identify anything; such a batch is skipped undecoded.
inline constexpr std::size_t kMinimumDecodedBatchBytes = 24'000;
// How many leading bytes of an undecodable batch the warning shows.
inline constexpr std::size_t kHexPrefixBytes = 4;

// Every byte as two lower-case hexadecimal digits.
std::vector<std::string> hexPrefix(std::span<const std::uint8_t> bytes);

class BatchFeeder {
 public:
  BatchFeeder(std::string stationName, platform::AudioBatchDecoder& decoder);

  // True when the batch's audio reached the session (also when it decoded to nothing);
  // false when it was skipped, could not be decoded, or `stillWanted` (asked once the
  // batch is decoded: the pump not cancelled, the recogniser not stopped) says no.
  // `cancellation` may cut a decode short.
  bool feedBatch(std::span<const std::uint8_t> bytes, const std::optional<std::string>& extension,
                 platform::RecognitionSession& session, const std::function<bool()>& stillWanted,
                 const CancellationToken* cancellation = nullptr);

 private:
  std::string stationName_;
  platform::AudioBatchDecoder& decoder_;
};

}  // namespace tovalune::recognition
