#pragma once

// A music application for tests: records every script and answers with what the test
// scripted for that attempt (the last answer repeats).

#include <string>
#include <vector>

#include "platform/music/music_app_script.h"

namespace tovalune::test {

class FakeMusicAppScript final : public platform::MusicAppScript {
 public:
  using Outcome = platform::MusicScriptOutcome;

  static Outcome answering(std::string text) { return {Outcome::Kind::answered, std::move(text), {}, {}}; }
  static Outcome failing(std::int64_t number, std::string message) {
    return {Outcome::Kind::failed, {}, number, std::move(message)};
  }

  platform::MusicScriptOutcome run(const std::string& source) override {
    scripts.push_back(source);
    if (answers.empty()) return answering("missing");
    return answers[std::min(scripts.size(), answers.size()) - 1];
  }

  std::vector<std::string> scripts;
  std::vector<Outcome> answers;
};

}  // namespace tovalune::test
