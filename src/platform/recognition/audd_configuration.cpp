/*
 * Finds the AudD endpoint and token. The token comes from a value taken out of the environment at
 * startup, else from the live environment, else from a token file that must be a regular file of
 * this user with mode 0600; the endpoint comes from an environment override, checked for https or
 * loopback http, else the default. loadAudDConfiguration ties these together and turns every
 * refused source into a logged warning and no configuration, never a fallback to the next source.
 */
#include "platform/recognition/audd_configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "library/log/app_log.h"
#include "platform/settings/user_defaults.h"

namespace tovalune::platform {
namespace {

// A token is a few dozen characters; a file much larger than that is not a token file.
constexpr std::size_t kMaxTokenFileBytes = 4096;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void warn(const std::string& text) {
    // The text is handed over as a lambda, matching the logger's call form.
    AppLog::Category::recognition().log(AppLog::Level::warning, [&] { return text; });
}

// Closes the descriptor when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Refusals default to the unusable state; only the mode check passes readableByOthers. The message
// names the file, never its contents.
AudDTokenFileRead refused(const std::filesystem::path& file, const std::string& why,
                          AudDTokenFileState state = AudDTokenFileState::unusable) {
    return {state, std::nullopt, AudDSetupProblem{"ignored the AudD token file " + file.string() + ": " + why}};
}

// An empty value counts as unset, like an absent variable.
std::optional<std::string> environmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// Written only before threads start (see takeAudDTokenFromEnvironment), read after.
std::optional<std::string>& tokenTakenFromEnvironment() {
    // Shared by environmentToken and takeAudDTokenFromEnvironment; empty until the latter finds a
    // value.
    static std::optional<std::string> taken;
    return taken;
}

// The token the environment gives, as given; when there is one, the file is not read.
std::optional<std::string> environmentToken() {
    const std::optional<std::string>& taken = tokenTakenFromEnvironment();
    // Falls back to the live environment when nothing was taken, for instance when
    // takeAudDTokenFromEnvironment was never called or the variable was unset then.
    return taken ? taken : environmentValue(kAudDTokenVariable);
}

}  // namespace

void takeAudDTokenFromEnvironment() {
    const std::string name(kAudDTokenVariable);
    // The value is copied before the variable is removed from the environment.
    tokenTakenFromEnvironment() = environmentValue(name);
    ::unsetenv(name.c_str());
}

// " abc123\n" gives "abc123", while "ab cd" gives none because the inner space fails the check
// below.
std::optional<std::string> normalizedAudDToken(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        // Allows only '!' through '~'. Bytes of 0x80 and up are rejected whether char is signed
        // (negative, so below ' ') or unsigned (above '~').
        if (c <= ' ' || c > '~') {
            return std::nullopt;
        }
    }
    return std::string(text);
}

std::filesystem::path defaultAudDTokenFile() {
    return UserDefaults::defaultFilePath().parent_path() / kAudDTokenFileName;
}

// O_NONBLOCK keeps opening a FIFO from waiting for a writer before the regular-file check can
// reject it; O_CLOEXEC keeps the descriptor out of child processes.
AudDTokenFileRead readAudDTokenFile(const std::filesystem::path& file) {
    // O_NOFOLLOW: a link could point the program at a file that others can write.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            // A missing file is not a problem: the default read has state missing, no token and no
            // problem.
            return {};
        }
        return refused(file, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    }
    struct stat status {};
    // All checks use fstat on the open descriptor, so they describe the very file that is then
    // read.
    if (::fstat(fd.get(), &status) != 0) {
        return refused(file, std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return refused(file, "it is not a regular file");
    }
    if (status.st_uid != ::geteuid()) {
        return refused(file, "it belongs to another user");
    }
    // Any mode other than exactly 0600 is refused: 0644 reports "its mode is 0644" as
    // readableByOthers, while 0700 or 0400 count as unusable.
    if ((status.st_mode & 07777) != 0600) {
        std::array<char, 8> mode{};
        std::snprintf(mode.data(), mode.size(), "%04o", static_cast<unsigned>(status.st_mode & 07777));
        const bool othersMayRead = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
        return refused(file, std::string("its mode is ") + mode.data() + ", not 0600",
                       othersMayRead ? AudDTokenFileState::readableByOthers : AudDTokenFileState::unusable);
    }
    // One byte more than the limit is read so that an oversized file can be told from one of
    // exactly the limit.
    std::string contents(kMaxTokenFileBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < contents.size()) {
        const ssize_t count = ::read(fd.get(), contents.data() + filled, contents.size() - filled);
        // A read interrupted by a signal is retried rather than reported.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return refused(file, std::strerror(errno));
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled > kMaxTokenFileBytes) {
        return refused(file, "it is too large to hold a token");
    }
    contents.resize(filled);
    std::optional<std::string> token = normalizedAudDToken(contents);
    if (!token) {
        return refused(file, "it holds no usable token");
    }
    return {AudDTokenFileState::usable, std::move(token), std::nullopt};
}

// Uses the same precedence as loadAudDConfiguration, so the file is not touched when the
// environment supplies a token.
std::optional<AudDTokenFileState> currentAudDTokenFileState() {
    if (environmentToken()) {
        return std::nullopt;
    }
    return readAudDTokenFile(defaultAudDTokenFile()).state;
}

std::optional<std::string> validatedAudDEndpoint(std::string_view text) {
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    // User info is refused so no credentials ride in the address; fragments and host-less URLs are
    // refused too.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasFragment()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        const QHostAddress address(url.host());
        if (address.isNull() || !address.isLoopback()) {
            return std::nullopt;
        }
    } else if (scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    // Returned fully encoded, so the stored endpoint is the normalized form and not the text as
    // typed.
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::optional<AudDConfiguration> loadAudDConfiguration() {
    std::optional<std::string> token;
    CredentialsPlace tokenPlace = EnvironmentVariable{std::string(kAudDTokenVariable)};
    if (const std::optional<std::string> fromEnvironment = environmentToken()) {
        token = normalizedAudDToken(*fromEnvironment);
        // A token set in the environment but unusable switches recognition off; the file is not
        // consulted instead.
        if (!token) {
            warn("ignored " + std::string(kAudDTokenVariable) + ": it holds no usable token");
            return std::nullopt;
        }
    } else {
        const std::filesystem::path file = defaultAudDTokenFile();
        AudDTokenFileRead read = readAudDTokenFile(file);
        if (read.problem) {
            warn(read.problem->description);
            return std::nullopt;
        }
        token = std::move(read.token);
        tokenPlace = file;
    }
    if (!token) {
        // Reached silently when no file exists: no token is set up, so there is nothing to warn
        // about.
        return std::nullopt;
    }
    std::string endpoint(kAudDDefaultEndpoint);
    if (const std::optional<std::string> override = environmentValue(kAudDEndpointVariable)) {
        const std::optional<std::string> validated = validatedAudDEndpoint(*override);
        // An invalid override keeps recognition off instead of falling back to the default
        // endpoint.
        if (!validated) {
            warn("ignored " + std::string(kAudDEndpointVariable) +
                 ": the address must use https, or http to a loopback address; song recognition stays off");
            return std::nullopt;
        }
        endpoint = *validated;
    }
    return AudDConfiguration{std::move(endpoint), AudDToken(std::move(*token)), std::move(tokenPlace)};
}

}  // namespace tovalune::platform
