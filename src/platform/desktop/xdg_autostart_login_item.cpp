/*
 * Reads, writes and removes the program's XDG autostart desktop entry. status() counts a readable
 * file as enabled unless its [Desktop Entry] group says Hidden=true. registerItem() makes the
 * autostart folder with private modes, then replaces the file through QSaveFile with entryText(),
 * whose Exec line quotes the executable with desktopEntryExecValue(). unregisterItem() deletes the
 * file.
 */
#include "platform/desktop/xdg_autostart_login_item.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/files/private_folders.h"

namespace tovalune::platform {

namespace {

// Strips spaces, tabs and carriage returns, so files with CRLF line ends parse alike; an all-blank
// line gives an empty string.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Hidden=true in the [Desktop Entry] group switches the entry off.
bool hidesItself(std::istream& entry)
{
    // Only the first Hidden key inside [Desktop Entry] decides; other groups and # lines are
    // skipped. "Hidden = true" trims to key "Hidden" and value "true", so true; "Hidden=True"
    // gives false.
    bool inMainGroup = false;
    for (std::string line; std::getline(entry, line);) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        if (text.front() == '[') {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        if (inMainGroup && equals != std::string::npos && trimmed(text.substr(0, equals)) == "Hidden")
            return trimmed(text.substr(equals + 1)) == "true";
    }
    return false;
}

std::filesystem::path thisExecutable()
{
    // When /proc/self/exe cannot be read, Qt's own idea of the executable path is used instead.
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty())
        return QCoreApplication::applicationFilePath().toStdString();
    return path;
}

} // namespace

std::string desktopEntryExecValue(std::string_view program)
{
    // Quoting rules of the Exec key first, then the field codes' %, then the escapes of a
    // string value (which readers undo before anything else).
    std::string quoted = "\"";
    // Example: /opt/a b%$ becomes "/opt/a b%\$" here, then "/opt/a b%%\\$" below, where % is
    // doubled and the added backslash is escaped again.
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '%': value += "%%"; break;
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path file, std::filesystem::path program)
    : file_(std::move(file)), program_(std::move(program))
{
}

XdgAutostartLoginItem XdgAutostartLoginItem::forThisProgram()
{
    return XdgAutostartLoginItem(defaultFilePath(), thisExecutable());
}

std::filesystem::path XdgAutostartLoginItem::defaultFilePath()
{
    std::filesystem::path config;
    // With no absolute XDG_CONFIG_HOME and no HOME, `config` stays empty and the result is the
    // relative path autostart/<kFileName>.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && std::filesystem::path(xdg).is_absolute())
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr)
        config = std::filesystem::path(home) / ".config";
    return config / "autostart" / kFileName;
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    // A missing or unreadable file counts as not registered.
    std::ifstream entry(file_);
    if (!entry)
        return Status::notRegistered;
    return hidesItself(entry) ? Status::notRegistered : Status::enabled;
}

std::string XdgAutostartLoginItem::entryText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tovalune\n"
           "Comment=Internet radio in the system tray\n"
           "Exec=" +
           desktopEntryExecValue(program_.string()) +
           "\n"
           "Icon=io.quorvane.Sorrelkin\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> XdgAutostartLoginItem::registerItem()
{
    // Creates only the folders that are missing, with mode 0700.
    if (const std::error_code error = createPrivateFolders(file_.parent_path()))
        return "Could not create " + file_.parent_path().string() + ": " + error.message();
    QSaveFile file(QString::fromStdString(file_.string()));
    const std::string text = entryText();
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit())
        return "Could not write " + file_.string() + ": " + file.errorString().toStdString();
    return std::nullopt;
}

std::optional<std::string> XdgAutostartLoginItem::unregisterItem()
{
    std::error_code error;
    // Removing a file that does not exist sets no error, so unregistering twice succeeds.
    std::filesystem::remove(file_, error);
    if (error)
        return "Could not remove " + file_.string() + ": " + error.message();
    return std::nullopt;
}

} // namespace tovalune::platform
