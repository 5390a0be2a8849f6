#pragma once

// A program the test starts and owns: it gets SIGKILL should the test die first
// (PR_SET_PDEATHSIG), and is asked to end (SIGTERM, then SIGKILL) when the object goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/wait_until.h"

namespace tovalune::test {

class SpawnedProcess {
public:
    // Runs `program` with `arguments` and the current environment plus `environment`
    // ("NAME=value" entries, which win). `passedFd`, when not -1, becomes fd 3 of the child.
    SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {}, int passedFd = -1)
    {
        std::vector<std::string> argumentStrings{program};
        argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environmentStrings = environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const std::string name = text.substr(0, text.find('=') + 1);
            bool overridden = false;
            for (const std::string& given : environment)
                overridden = overridden || given.rfind(name, 0) == 0;
            if (!overridden)
                environmentStrings.push_back(text);
        }
        std::vector<char*> argv = pointers(argumentStrings);
        std::vector<char*> envp = pointers(environmentStrings);
        const pid_t parent = ::getpid();

        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Only async-signal-safe calls until exec.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            if (passedFd >= 0)
                ::dup2(passedFd, 3);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
    }

    ~SpawnedProcess()
    {
        if (exitStatus_ || pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        if (!waitForExit(std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            waitForExit(std::chrono::seconds(5));
        }
    }

    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    // Whether it ended within `deadline`; its wait status is then exitStatus().
    bool waitForExit(std::chrono::milliseconds deadline)
    {
        return waitUntil([this] {
            if (exitStatus_)
                return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                exitStatus_ = status;
            return exitStatus_.has_value();
        }, deadline);
    }
    std::optional<int> exitStatus() const { return exitStatus_; }

private:
    static std::vector<char*> pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> result;
        for (std::string& text : strings)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    }

    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

// The first line a child writes to the pipe end `fd` (without its line break); none when the
// pipe closes first or `deadline` passes.
inline std::optional<std::string> readFirstLine(int fd, std::chrono::milliseconds deadline)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text.substr(0, text.find('\n'));
}

} // namespace tovalune::test
