#pragma once

// A home folder of its own for tests of what the windows say about the AudD token: HOME points
// at a temporary folder, XDG_CONFIG_HOME and AUDD_API_TOKEN are unset, so the token file is
// ~/.config/Tovalune/audd-token inside it. Everything is put back when the object goes.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace tovalune::test {

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* saved = std::getenv(name))
            saved_ = saved;
        set(value);
    }
    ~ScopedVariable() { set(saved_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> saved_;
};

class AudDTokenPlace {
public:
    static constexpr const char* kShownFile = "~/.config/Tovalune/audd-token";

    std::filesystem::path file() const { return home_.file(".config/Tovalune/audd-token"); }

    // Replaces the token file with `contents` and gives it `mode`.
    void write(const std::string& contents, mode_t mode) const
    {
        std::filesystem::remove_all(file());
        const std::filesystem::path written = home_.writeFile(".config/Tovalune/audd-token", contents);
        ::chmod(written.c_str(), mode);
    }
    void chmod(mode_t mode) const { ::chmod(file().c_str(), mode); }
    void remove() const { std::filesystem::remove_all(file()); }

private:
    TempDir home_{"tovalune-home"};
    ScopedVariable homeVariable_{"HOME", home_.path().string()};
    ScopedVariable configHome_{"XDG_CONFIG_HOME", std::nullopt};
    ScopedVariable token_{"AUDD_API_TOKEN", std::nullopt};
};

} // namespace tovalune::test
