#pragma once

// Lets the user pick one folder, window-modal over a window of ours, never blocking the
// caller: the answer comes later. The program uses Qt's folder dialog; tests answer through
// a fake. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace tovalune::platform {

struct FolderChoice {
    std::string title;
    // The label of the confirming button.
    std::string acceptLabel;
    std::string message;
    std::filesystem::path startFolder;
};

class FolderChooser {
public:
    // None: the user cancelled.
    using Completion = std::function<void(const std::optional<std::filesystem::path>& folder)>;

    virtual ~FolderChooser() = default;

    // `done` runs once, after this returns; not at all when `parent` goes first.
    virtual void chooseFolder(QWidget& parent, const FolderChoice& choice, Completion done) = 0;
};

class FileDialogFolderChooser final : public FolderChooser {
public:
    void chooseFolder(QWidget& parent, const FolderChoice& choice, Completion done) override;
};

} // namespace tovalune::platform
