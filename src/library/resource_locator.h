#pragma once

// Finds the resources the program ships with ("SuggestedStations.json",
// "DemoLibrary.json"). They are built into the program (Qt's resource system); tests
// point a locator at a folder of their own instead.

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovalune {

class ResourceLocator {
 public:
  // The resources built into the program.
  static ResourceLocator bundled();
  // Resources as the files "<name>.<extension>" in `folder`.
  static ResourceLocator inFolder(const std::filesystem::path& folder);

  // The bytes of "<name>.<extension>"; none when it is missing or cannot be read, or
  // when the name is not a plain file name.
  std::optional<std::string> contents(std::string_view name, std::string_view extension) const;

 private:
  explicit ResourceLocator(QString folder) : folder_(std::move(folder)) {}

  QString folder_;
};

}  // namespace tovalune
