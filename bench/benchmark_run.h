#pragma once

// Runs the registered benchmarks as Google Benchmark's own main does, for programs that set
// up Qt first or print a summary after.

#include <benchmark/benchmark.h>

namespace tovalune::bench {

// 0 after running them; 1 for arguments Google Benchmark does not know.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tovalune::bench
