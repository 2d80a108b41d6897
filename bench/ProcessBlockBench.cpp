// processBlock against a plain oversampled std::tanh stage and against the bare oversampling
// filters, measured in the same run; the figures printed at the end are ratios between them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

#include "engine/StereoOversampler.h"
#include "harness/Host.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

juce::AudioBuffer<float> makeInput (float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, distribution (generator));
    return buffer;
}

std::unique_ptr<OrvanelDemoAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<OrvanelDemoAudioProcessor>();
    delvox::harness::setParameter (*processor, ParameterIds::preGain, 5.5f);
    delvox::harness::setParameter (*processor, ParameterIds::mix, 50.0f);
    delvox::harness::prepare (*processor, sampleRate, blockSize, channels);
    return processor;
}

void processBlockLoud (benchmark::State& state)
{
    auto processor = makeProcessor();
    const auto input = makeInput (0.5f);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// The filters ring down into the denormal range after loud input; flush-to-zero keeps this cheap.
void processBlockSilentTail (benchmark::State& state)
{
    auto processor = makeProcessor();
    auto buffer = makeInput (0.5f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    for (auto _ : state)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// Runs process on a copy of the same stereo block each iteration, with denormals flushed.
template <typename Process>
void runOnBlock (benchmark::State& state, Process&& process)
{
    const auto input = makeInput (0.5f);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

template <bool withTanh>
void oversamplingStage (benchmark::State& state)
{
    juce::dsp::Oversampling<float> oversampling (channels, 4, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    oversampling.initProcessing (blockSize);

    runOnBlock (state, [&] (juce::AudioBuffer<float>& buffer)
                {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampling.processSamplesUp (block);
        if constexpr (withTanh)
            for (size_t channel = 0; channel < up.getNumChannels(); ++channel)
            {
                auto* data = up.getChannelPointer (channel);
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    data[i] = std::tanh (data[i]);
            }
        oversampling.processSamplesDown (block); });
}

// delvox::StereoOversampler, the one the chain runs, on the same input as oversamplingOnly.
void stereoOversamplerStage (benchmark::State& state)
{
    delvox::StereoOversampler oversampler;
    oversampler.prepare (blockSize);

    runOnBlock (state, [&] (juce::AudioBuffer<float>& buffer)
                {
        oversampler.processUp (buffer.getReadPointer (0), buffer.getReadPointer (1), blockSize);
        oversampler.processDown (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize); });
}

// Collects the CPU time per block of each benchmark (steadier than wall time on a shared machine)
// and prints ns per frame and the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                nsPerBlock[run.run_name.function_name] = run.GetAdjustedCPUTime()
                                                       * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ns = [this] (const char* name)
        { return nsPerBlock[name] / blockSize; };
        const double chain = ns ("processBlockLoud"), reference = ns ("oversampledStdTanh"), floor = ns ("oversamplingOnly");
        const double own = ns ("stereoOversamplerOnly");
        std::printf ("\nprocessBlock, stereo, %g kHz, block %d, drive 5.5, mix 50\n", sampleRate / 1000.0, blockSize);
        std::printf ("  whole chain             %8.1f ns per frame\n", chain);
        std::printf ("  oversampled std::tanh   %8.1f ns per frame (reference)\n", reference);
        std::printf ("  JUCE oversampling       %8.1f ns per frame (floor)\n", floor);
        std::printf ("  Delvox oversampling     %8.1f ns per frame\n", own);
        std::printf ("  silent tail             %8.1f ns per frame\n", ns ("processBlockSilentTail"));
        std::printf ("RESULT chain_vs_reference=%.3f chain_vs_floor=%.3f silent_vs_loud=%.3f (target: chain_vs_reference <= 0.25)\n",
                     chain / reference, chain / floor, ns ("processBlockSilentTail") / chain);
        std::printf ("RESULT oversampler_vs_juce=%.3f (target: <= 0.20)\n", own / floor);
    }

private:
    std::map<std::string, double> nsPerBlock;
};
} // namespace

BENCHMARK (processBlockLoud)->Unit (benchmark::kNanosecond)->MinTime (1.0);
BENCHMARK (processBlockSilentTail)->Unit (benchmark::kNanosecond)->MinTime (1.0);
BENCHMARK (oversamplingStage<true>)->Name ("oversampledStdTanh")->Unit (benchmark::kNanosecond)->MinTime (1.0);
BENCHMARK (oversamplingStage<false>)->Name ("oversamplingOnly")->Unit (benchmark::kNanosecond)->MinTime (1.0);
BENCHMARK (stereoOversamplerStage)->Name ("stereoOversamplerOnly")->Unit (benchmark::kNanosecond)->MinTime (1.0);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
