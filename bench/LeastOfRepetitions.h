#pragma once

// How the benchmarks measure on a shared machine: twelve short repetitions of each benchmark,
// interleaved with the others', and the least CPU time of each. Other work only ever adds time,
// and it comes and goes in spells: the least of many short repetitions, interleaved, is each
// benchmark's time in the same quiet spell, where a median can take one benchmark's from a busy
// spell and another's from a quiet one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace delvox::bench
{
// Twelve repetitions of 0.15 s each, their aggregates reported in ns per iteration.
inline void measureRepeatedly (benchmark::internal::Benchmark* run)
{
    run->Unit (benchmark::kNanosecond)->MinTime (0.15)->Repetitions (12)->ReportAggregatesOnly (true);
    run->ComputeStatistics ("least", [] (const std::vector<double>& values)
                            { return *std::min_element (values.begin(), values.end()); });
}

// The console's report, and each benchmark's least CPU time per iteration in ns, by name, for
// the ratios a subclass prints in Finalize.
class LeastTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "least")
                nsPerIteration[run.run_name.function_name] = run.GetAdjustedCPUTime()
                                                           * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
    }

protected:
    std::map<std::string, double> nsPerIteration;
};

// Runs the benchmarks with these command-line arguments (the program's name first), the
// repetitions of all of them in a random order rather than each benchmark's in a row, so that a
// slower spell of a shared machine falls on all of them alike.
inline void runInterleaved (std::vector<char*> arguments, benchmark::BenchmarkReporter& reporter)
{
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert (arguments.begin() + 1, interleaving);
    auto numArguments = (int) arguments.size();
    benchmark::Initialize (&numArguments, arguments.data());
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
}
} // namespace delvox::bench
