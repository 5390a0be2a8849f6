#include "recognition/recognizer/capture_content_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovalune::recognition {
namespace {

struct ContentTypeCase {
  std::optional<std::string> contentType;
  std::optional<std::string> extension;
};

TEST(CaptureContentType, MapsMediaTypesToCaptureExtensions) {
  const ContentTypeCase cases[] = {
      {"audio/mpeg", "mp3"},
      {"audio/mp3", "mp3"},
      {"audio/x-mpeg", "mp3"},
      {"audio/aac", "aac"},
      {"audio/aacp", "aac"},
      {"audio/x-aac", "aac"},
      {"audio/adts", "aac"},
      {"application/mp2t", "ts"},
      {"audio/mp2t", "ts"},
      {"video/mp2t", "ts"},
      {"application/mp4", "mp4"},
      {"audio/mp4", "mp4"},
      {"audio/x-m4a", "mp4"},
      {"video/mp4", "mp4"},
      // Case and parameters do not matter.
      {"AUDIO/MPEG; charset=UTF-8", "mp3"},
      {"audio/mp4;codecs=\"mp4a.40.2\"", "mp4"},
      // Spaces and tabs around the media type are removed.
      {"  audio/aacp  ", "aac"},
      {"\taudio/aac\t;x=1", "aac"},
      // Empty pieces before the media type are dropped.
      {";audio/mpeg", "mp3"},
      {";;video/mp2t", "ts"},
      // Ogg is told apart elsewhere; playlists and other types have no capture format.
      {"application/ogg", std::nullopt},
      {"audio/ogg", std::nullopt},
      {"application/vnd.apple.mpegurl", std::nullopt},
      {"audio/x-mpegurl", std::nullopt},
      {"text/html", std::nullopt},
      {"audio/mpeg3", std::nullopt},
      {"audio / mpeg", std::nullopt},
      {"", std::nullopt},
      {";", std::nullopt},
      {" ", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const ContentTypeCase& c : cases) {
    EXPECT_EQ(captureFileExtension(c.contentType), c.extension) << c.contentType.value_or("<none>");
  }
}

}  // namespace
}  // namespace tovalune::recognition
