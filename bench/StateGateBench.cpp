// The state reader's gate on the worst texts we could think of, at 16 KB and at 256 KB: the time per
// byte at the larger size over the time per byte at the smaller one shows whether the pass stays
// linear (1 is linear; a pass that rescans grows with the size).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "core/StateBlock.h"

namespace
{
constexpr size_t smallSize = 16 * 1024, largeSize = 256 * 1024;

// Repeats the unit between the opening and the end until the text holds about `size` bytes.
std::string filled (const std::string& opening, const std::string& unit, const std::string& end, size_t size)
{
    std::string text = opening;
    while (text.size() + unit.size() + end.size() <= size)
        text += unit;
    return text + end;
}

const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";

// Each shape makes the gate read the whole text.
const std::map<std::string, std::function<std::string (size_t)>> shapes {
    { "instruction openings", [] (size_t n)
      { return filled (declaration, "<?", "?><PARAMETERS/>", n); } },
    { "comment near-misses", [] (size_t n)
      { return filled (declaration + "<!--", "-- ->", "--><PARAMETERS/>", n); } },
    { "unterminated comment", [] (size_t n)
      { return filled (declaration + "<PARAMETERS><!--", "<?<!-- -", "", n); } },
    { "entities in values", [] (size_t n)
      { return filled (declaration + "<PARAMETERS>", R"(<PARAM id="a&amp;&#x41;&lt;" value='&#51;&quot;'/>)", "</PARAMETERS>", n); } },
    { "instructions between tags", [] (size_t n)
      { return filled (declaration + "<PARAMETERS>", "<?a?><!--b--><c/>", "</PARAMETERS>", n); } },
    { "attributes and open tags", [] (size_t n)
      { return filled (declaration + "<PARAMETERS><a><b>", " x=\"<?<!--\"", "", n); } },
};

void gate (benchmark::State& state, const std::string& text)
{
    const auto document = juce::String::fromUTF8 (text.data(), (int) text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize (StateBlock::checkXml (document));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const auto& name = run.run_name.function_name; // "shape/size"
            if (run.run_type == Run::RT_Iteration)
                nsPerByte[name] = run.GetAdjustedCPUTime() * multiplier (run.time_unit) / std::stod (name.substr (name.rfind ('/') + 1));
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double worst = 0.0;
        std::printf ("\nstate gate, ns per byte at 16 KB and 256 KB\n");
        for (const auto& [name, make] : shapes)
        {
            const double small = nsPerByte[name + "/" + std::to_string (smallSize)];
            const double large = nsPerByte[name + "/" + std::to_string (largeSize)];
            std::printf ("  %-26s %7.2f %7.2f  ratio %.2f\n", name.c_str(), small, large, large / small);
            worst = std::max (worst, large / small);
        }
        std::printf ("RESULT gate_256k_vs_16k_per_byte=%.2f (worst shape; target: <= 2)\n", worst);
    }

private:
    static double multiplier (benchmark::TimeUnit unit)
    {
        switch (unit)
        {
            case benchmark::kSecond:
                return 1e9;
            case benchmark::kMillisecond:
                return 1e6;
            case benchmark::kMicrosecond:
                return 1e3;
            case benchmark::kNanosecond:
                return 1.0;
        }
        return 1.0;
    }

    std::map<std::string, double> nsPerByte;
};
} // namespace

int main (int argc, char** argv)
{
    for (const auto& [name, make] : shapes)
        for (const auto size : { smallSize, largeSize })
            benchmark::RegisterBenchmark ((name + "/" + std::to_string (size)).c_str(), gate, make (size));

    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
