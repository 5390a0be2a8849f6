// The login item as an autostart entry, read back the way desktops read Exec=, and the
// detached start of another program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/program_launcher.h"
#include "platform/desktop/xdg_autostart_login_item.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

// Reads the whole file into one string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns the text after the first line that starts exactly with key followed by "=". A line like
// "Hidden = true" therefore does not match "Hidden", sections are not told apart, and the result
// is none when no line matches.
std::optional<std::string> keyValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

// Exec= as a desktop reads it: the string value's escapes, then %% as a literal %, then the
// arguments with their double quotes undone. None for anything malformed.
std::optional<std::vector<std::string>> execArguments(const std::string& value)
{
    std::string unescaped;
    // First pass: the string-value escapes. For example, "\s" becomes a space. A lone trailing
    // backslash or an unknown escape makes the value malformed.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '\\': unescaped += '\\'; break;
        case 's': unescaped += ' '; break;
        case 'n': unescaped += '\n'; break;
        case 't': unescaped += '\t'; break;
        case 'r': unescaped += '\r'; break;
        default: return std::nullopt;
        }
    }
    std::string expanded;
    // Second pass: "%%" becomes "%". Any other "%", or a "%" at the very end, would be read by a
    // desktop as a field code, so the value is rejected.
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        if (unescaped[i] != '%') {
            expanded += unescaped[i];
            continue;
        }
        if (++i == unescaped.size() || unescaped[i] != '%')
            return std::nullopt; // a field code, which a plain path must never become
        expanded += '%';
    }
    std::vector<std::string> arguments;
    std::optional<std::string> current;
    bool quoted = false;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                if (++i == expanded.size() || std::string_view("\"`$\\").find(expanded[i]) == std::string_view::npos)
                    return std::nullopt;
                *current += expanded[i];
            } else {
                *current += c;
            }
        } else if (c == ' ') {
            // An unquoted space ends an argument only if one was started, so runs of spaces add no
            // empty arguments.
            if (current)
                arguments.push_back(*std::exchange(current, std::nullopt));
        } else if (c == '"') {
            quoted = true;
            // An opening quote starts an argument even with nothing in it, so "" yields one empty
            // argument.
            current = current.value_or("");
        } else if (std::string_view("\\'`$<>~|&;*?#()").find(c) != std::string_view::npos) {
            return std::nullopt; // reserved outside quotes
        } else {
            current = current.value_or("") + c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (current)
        arguments.push_back(*current);
    return arguments;
}

// Points XDG_CONFIG_HOME at the given folder for this object's lifetime. On destruction it
// restores the earlier value, or unsets the variable if it had none.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::filesystem::path& home)
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    ~ScopedConfigHome()
    {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    // Empty when the variable was unset, so the destructor unsets it rather than setting it to an
    // empty string.
    std::optional<std::string> old_;
};

TEST(XdgAutostartLoginItem, RegisteredEntryStartsThatVeryProgram)
{
    const test::TempDir config;
    const ScopedConfigHome home(config.path());
    // The default path follows XDG_CONFIG_HOME: the autostart folder under it, with the fixed
    // entry name.
    EXPECT_EQ(XdgAutostartLoginItem::defaultFilePath(), config.path() / "autostart" / "io.quorvane.Sorrelkin.desktop");

    // A path with a space and a percent sign, one with a double quote, dollar, backticks and a
    // backslash, and a plain path. Each must come back from Exec= as exactly one argument equal to
    // the program.
    for (const std::string program : {"/opt/Tovalune Player/100% radio/tovalune", "/home/a\"b/$HOME/`x`/back\\slash/t",
                                      "/usr/bin/tovalune"}) {
        SCOPED_TRACE(program);
        XdgAutostartLoginItem item(XdgAutostartLoginItem::defaultFilePath(), program);
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
        EXPECT_EQ(item.registerItem(), std::nullopt);
        EXPECT_EQ(item.status(), LoginItem::Status::enabled);

        const std::string entry = readFile(item.filePath());
        EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
        EXPECT_EQ(keyValue(entry, "Type"), "Application");
        const auto exec = keyValue(entry, "Exec");
        ASSERT_TRUE(exec.has_value());
        // Exec= is parsed the way a desktop would parse it and must give back the registered
        // program as its single argument.
        EXPECT_EQ(execArguments(*exec), std::vector<std::string>{program}) << *exec;

        EXPECT_EQ(item.unregisterItem(), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(item.filePath()));
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
        EXPECT_EQ(item.unregisterItem(), std::nullopt) << "nothing to remove is no failure";
    }
}

TEST(XdgAutostartLoginItem, AnEntryThatHidesItselfIsOff)
{
    const test::TempDir config;
    const struct {
        std::string text;
        LoginItem::Status status;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nHidden=true\n", LoginItem::Status::notRegistered},
        {"[Desktop Entry]\nHidden = true\n", LoginItem::Status::notRegistered},
        {"[Desktop Entry]\nHidden=false\n", LoginItem::Status::enabled},
        {"[Desktop Entry]\nExec=x\n[Desktop Action y]\nHidden=true\n", LoginItem::Status::enabled},
        {"", LoginItem::Status::enabled},
    };
    // Every case rewrites the same file and checks it with a freshly built item.
    for (const auto& entryCase : cases) {
        SCOPED_TRACE(entryCase.text);
        const auto file = config.writeFile("autostart/entry.desktop", entryCase.text);
        XdgAutostartLoginItem item(file, "/usr/bin/tovalune");
        EXPECT_EQ(item.status(), entryCase.status);
    }
    // The file here is whatever the last case wrote; registering over an entry that already exists
    // succeeds and leaves the item enabled.
    XdgAutostartLoginItem item(config.file("autostart/entry.desktop"), "/usr/bin/tovalune");
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled) << "registering again switches it back on";
}

TEST(XdgAutostartLoginItem, FailuresAreDescribedAndChangeNothing)
{
    const test::TempDir config;
    // A regular file named autostart sits where the folder has to go, so creating the folder
    // fails.
    const auto blocker = config.writeFile("autostart", "a file where the folder should be");
    XdgAutostartLoginItem item(blocker / "io.quorvane.Sorrelkin.desktop", "/usr/bin/tovalune");
    const auto failure = item.registerItem();
    ASSERT_TRUE(failure.has_value());
    // The failure text names the path that got in the way.
    EXPECT_NE(failure->find(blocker.string()), std::string::npos) << *failure;
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // The blocking file is left exactly as it was.
    EXPECT_EQ(readFile(blocker), "a file where the folder should be");
}

TEST(DetachedProcessLauncher, StartsTheProgramWithItsArgumentsAsGiven)
{
    const test::TempDir folder;
    // The name holds ";" and "$(...)", which a shell would split or substitute. The file appearing
    // under exactly this name shows the argument reached the program unchanged.
    const auto marker = folder.file("started; $(nothing) here");
    DetachedProcessLauncher launcher;
    EXPECT_EQ(launcher.startDetached("/usr/bin/touch", {marker.string()}), std::nullopt);
    // The started program runs on its own, so its effect is awaited rather than expected at once.
    EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::exists(marker); }));

    // A program that does not exist is reported as a non-empty failure message instead of none.
    const auto failure = launcher.startDetached(folder.file("missing-program").string(), {"-RelaunchedForSync"});
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
}

} // namespace
} // namespace tovalune::platform
