#pragma once

// Runs a script in the music application and reports what came back. Synchronous: the
// caller waits while the application answers. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

namespace tovalune::platform {

struct MusicScriptOutcome {
  enum class Kind {
    // The script ran; `answer` is its text result, if it gave one.
    answered,
    // The script failed while running; number and message as the application gave them.
    failed,
    // The scripting component did not accept the text.
    notCompiled,
    // There is no music application to talk to.
    noMusicApp,
  };

  Kind kind = Kind::noMusicApp;
  std::optional<std::string> answer;
  std::optional<std::int64_t> errorNumber;
  std::optional<std::string> errorMessage;
};

class MusicAppScript {
 public:
  virtual ~MusicAppScript() = default;
  virtual MusicScriptOutcome run(const std::string& source) = 0;
};

// This system has no music application that takes scripts.
class UnavailableMusicAppScript final : public MusicAppScript {
 public:
  MusicScriptOutcome run(const std::string&) override { return {}; }
};

}  // namespace tovalune::platform
