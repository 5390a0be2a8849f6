#pragma once

// The login item as an XDG autostart entry: a desktop file in $XDG_CONFIG_HOME/autostart that
// starts this very executable. It counts as enabled while the file exists and does not hide
// itself with Hidden=true (how desktops switch an entry off without deleting it).

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/desktop/login_item.h"

namespace tovalune::platform {

class XdgAutostartLoginItem final : public LoginItem {
public:
    static constexpr std::string_view kFileName = "io.quorvane.Sorrelkin.desktop";

    // `file` is the autostart entry; `program` the executable it starts.
    XdgAutostartLoginItem(std::filesystem::path file, std::filesystem::path program);
    // $XDG_CONFIG_HOME/autostart (~/.config when unset or not absolute) for /proc/self/exe.
    static XdgAutostartLoginItem forThisProgram();
    static std::filesystem::path defaultFilePath();

    Status status() const override;
    std::optional<std::string> registerItem() override;
    std::optional<std::string> unregisterItem() override;

    const std::filesystem::path& filePath() const { return file_; }
    // The entry as it is written.
    std::string entryText() const;

private:
    std::filesystem::path file_;
    std::filesystem::path program_;
};

// `program` as one Exec= argument: double-quoted with ", `, $ and \ escaped, % doubled, and
// the value's own escapes applied, so any path (spaces, %, quotes) starts the right file.
std::string desktopEntryExecValue(std::string_view program);

} // namespace tovalune::platform
