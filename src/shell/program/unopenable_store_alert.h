#pragma once

// When the library file cannot be opened the program cannot run: it says so on stderr, then
// in a message box that names the file, gives the store's error and tells
// the user how to start afresh, and ends with a failure status. The file is never touched,
// so whatever it holds can still be recovered.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/desktop/alert_presenter.h"
#include "platform/store/store_error.h"

namespace tovalune {

// The exit status of a run that could not open its library.
inline constexpr int kUnopenableStoreExitStatus = 1;

// `storeFile` is none for a library kept in memory.
platform::WarningAlert unopenableStoreAlert(const std::optional<std::filesystem::path>& storeFile,
                                            const std::string& errorDescription);

// Reports the failure (stderr, then the alert, which blocks until dismissed) and returns
// kUnopenableStoreExitStatus.
int reportUnopenableStore(platform::AlertPresenter& alerts, const std::optional<std::filesystem::path>& storeFile,
                          const platform::StoreError& error);

} // namespace tovalune
