#pragma once

// "--name=value" options of the benchmark programs that run outside Google Benchmark.

#include <optional>
#include <string>

namespace tovalune::bench {

// The value of the first "<name>=value" argument; none without one.
inline std::optional<std::string> option(int argc, char** argv, const std::string& name)
{
    for (int index = 1; index < argc; ++index)
        if (std::string(argv[index]).rfind(name + "=", 0) == 0)
            return std::string(argv[index]).substr(name.size() + 1);
    return std::nullopt;
}

}  // namespace tovalune::bench
