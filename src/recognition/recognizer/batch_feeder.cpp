/*
 * Turns one captured batch into recognition input: feedBatch checks its size and format, decodes
 * it through the shared decoder, asks the caller whether the result is still wanted, then hands
 * each decoded buffer to the session's streaming matcher. Each step logs under the station's name.
 */
#include "recognition/recognizer/batch_feeder.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "library/log/app_log.h"
#include "text/number_format.h"

namespace tovalune::recognition {
namespace {

using AppLog::Level;

// Joins without separators, so hexPrefix's pairs read as one run, such as "3c0a" for bytes 0x3c
// and 0x0a.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += part;
  return text;
}

}  // namespace

std::vector<std::string> hexPrefix(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::vector<std::string> texts;
  texts.reserve(bytes.size());
  // The high nibble picks the first digit and the low nibble the second: 0x3c gives "3" then "c".
  for (const std::uint8_t byte : bytes) texts.push_back({kDigits[byte >> 4], kDigits[byte & 0x0f]});
  return texts;
}

BatchFeeder::BatchFeeder(std::string stationName, platform::AudioBatchDecoder& decoder)
    : stationName_(std::move(stationName)), decoder_(decoder) {}

bool BatchFeeder::feedBatch(std::span<const std::uint8_t> bytes, const std::optional<std::string>& extension,
                            platform::RecognitionSession& session, const std::function<bool()>& stillWanted,
                            const CancellationToken* cancellation) {
  const std::string byteCount = std::to_string(bytes.size());
  // A batch without a known extension cannot pick a decoder, and one under
  // kMinimumDecodedBatchBytes is too short to identify anything; both are dropped before decoding.
  if (!extension || bytes.size() < kMinimumDecodedBatchBytes) {
    AppLog::Category::logForStation(Level::debug, stationName_,
                                    [&] { return "captured only " + byteCount + " bytes, skipping streaming batch"; });
    return false;
  }
  AppLog::Category::logForStation(Level::debug, stationName_,
                                  [&] { return "rotating batch of " + byteCount + " bytes (." + *extension + ")"; });

  platform::AudioDecodeResult result = decoder_.decode(bytes, *extension, cancellation);
  if (const auto* error = std::get_if<platform::AudioDecodeError>(&result)) {
    AppLog::Category::logForStation(Level::warning, stationName_, [&] {
      return "could not decode streaming batch of " + byteCount + " bytes (starting " +
             joined(hexPrefix(bytes.first(std::min(bytes.size(), kHexPrefixBytes)))) + "): " + error->description;
    });
    return false;
  }
  // Asked only after the decode, which may take long, so a stop during decoding keeps this audio
  // out of the session; an empty function counts as yes.
  if (stillWanted && !stillWanted()) return false;

  const auto& audio = std::get<platform::DecodedAudio>(result);
  // Buffers are fed in order; audio that decoded to no buffers still returns true.
  for (const platform::PcmBuffer& buffer : audio.buffers) session.matchStreamingBuffer(buffer);
  AppLog::Category::logForStation(Level::debug, stationName_, [&] {
    return "fed " + text::formatFixed(audio.duration, 2) + "s to streaming matcher";
  });
  return true;
}

}  // namespace tovalune::recognition
