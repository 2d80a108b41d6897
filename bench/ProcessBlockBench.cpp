// processBlock against a plain oversampled std::tanh stage and against the bare oversampling
// filters, in mono and stereo, on silence, on the baseline (SSE2), AVX2 and widest codes, at 48 and 192 kHz,
// measured in the same run; the figures printed at the end are ratios between them.
#include <benchmark/benchmark.h>

#if defined(__linux__)
 #include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "bench/LeastOfRepetitions.h"
#include "engine/Oversampler.h"
#include "harness/Host.h"
#include "tests/support/OversamplerTestPaths.h"
#include "tests/support/ProcessorTestAccess.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

juce::AudioBuffer<float> makeInput (float amplitude, int numChannels = channels)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, distribution (generator));
    return buffer;
}

std::unique_ptr<OrvanelDemoAudioProcessor> makeProcessor (int numChannels = channels, double rate = sampleRate)
{
    auto processor = std::make_unique<OrvanelDemoAudioProcessor>();
    delvox::harness::setParameter (*processor, ParameterIds::preGain, 5.5f);
    delvox::harness::setParameter (*processor, ParameterIds::mix, 50.0f);
    delvox::harness::prepare (*processor, rate, blockSize, numChannels);
    return processor;
}

// Loud noise through the whole chain.
template <int numChannels, int rate, delvox::Oversampler::Vectors vectors>
void processBlockLoud (benchmark::State& state)
{
    auto processor = makeProcessor (numChannels, rate);
    ProcessorTestAccess::engine (*processor).setVectors (vectors);

    const auto input = makeInput (0.5f, numChannels);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// Loud input, then silence until the path has come to rest; returns the frames that took, or -1.
int processUntilSilent (OrvanelDemoAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    buffer.makeCopyOf (makeInput (0.5f, buffer.getNumChannels()), true);
    processor.processBlock (buffer, midi);

    for (int frames = 0; frames < 60 * 192000; frames += blockSize)
    {
        if (ProcessorTestAccess::engine (processor).isAtRest())
            return frames;

        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    return -1;
}

// Silence once the path has come to rest after loud input: the skipped block.
void processBlockSilent (benchmark::State& state)
{
    auto processor = makeProcessor();
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    if (processUntilSilent (*processor, buffer) < 0)
        state.SkipWithError ("the path did not come to rest");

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

// delvox::Oversampler, the one the chain runs, on the same input as oversamplingOnly.
void stereoOversamplerStage (benchmark::State& state)
{
    delvox::test::TestOversampler oversampler;
    oversampler.prepare (blockSize);

    runOnBlock (state, [&] (juce::AudioBuffer<float>& buffer)
                { oversampler.process (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize,
                                       delvox::test::TestOversampler::Shaper::none); });
}

// Prints ns per frame and the ratios (bench/LeastOfRepetitions.h: how they are measured).
class RatioReporter : public delvox::bench::LeastTimeReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ns = [this] (const char* name)
        { return nsPerIteration[name] / blockSize; };
        const double chain = ns ("processBlockLoud"), reference = ns ("oversampledStdTanh"), floor = ns ("oversamplingOnly");
        const double own = ns ("stereoOversamplerOnly");
        const double mono = ns ("processBlockMono"), silent = ns ("processBlockSilent"), sse2 = ns ("processBlockSse2");
        const double avx2 = ns ("processBlockAvx2"), monoAvx2 = ns ("processBlockMonoAvx2"), monoSse2 = ns ("processBlockMonoSse2");
        const double chain192 = ns ("processBlock192k");
        using Oversampler = delvox::Oversampler;
        const auto* widest = Oversampler::nameOf (Oversampler().runningVectors());
        const auto* baseline = Oversampler::nameOf (Oversampler::Vectors::baseline);
        const auto avx2Name = Oversampler::processorSupports (Oversampler::Vectors::avx2) ? std::string ("AVX2") : baseline + std::string (" (no AVX2 here)");
        std::printf ("\nprocessBlock, stereo, %g kHz, block %d, drive 5.5, mix 50\n", sampleRate / 1000.0, blockSize);
        std::printf ("  whole chain, %-16s %8.1f ns per frame\n", widest, chain);
        std::printf ("  whole chain, %-16s %8.1f ns per frame\n", avx2Name.c_str(), avx2);
        std::printf ("  whole chain, %-16s %8.1f ns per frame\n", baseline, sse2);
        std::printf ("  whole chain, mono            %8.1f ns per frame (%s), %.1f (%s), %.1f (%s)\n", mono, widest, monoAvx2, avx2Name.c_str(), monoSse2, baseline);
        std::printf ("  whole chain, silence at rest %8.1f ns per frame\n", silent);
        std::printf ("  whole chain at 192 kHz       %8.1f ns per frame\n", chain192);
        std::printf ("  oversampled std::tanh        %8.1f ns per frame (reference)\n", reference);
        std::printf ("  JUCE oversampling            %8.1f ns per frame (floor)\n", floor);
        std::printf ("  Delvox oversampling          %8.1f ns per frame\n", own);
        std::printf ("RESULT chain_vs_reference=%.3f chain_vs_floor=%.3f (target: chain_vs_reference <= 0.10)\n",
                     chain / reference, chain / floor);
        std::printf ("RESULT mono_vs_stereo=%.3f (target: <= 0.55) on the %s code; on the %s code %.3f, on the %s code %.3f\n",
                     mono / chain, widest, avx2Name.c_str(), monoAvx2 / avx2, baseline, monoSse2 / sse2);
        std::printf ("RESULT silent_vs_loud=%.3f (target: <= 0.05)\n", silent / chain);
        std::printf ("RESULT widest_vs_sse2=%.3f (%s against %s) avx2_vs_sse2=%.3f\n", chain / sse2, widest, baseline, avx2 / sse2);
        std::printf ("RESULT oversampler_vs_juce=%.3f (target: <= 0.20)\n", own / floor);
        // One core's second of CPU time over the chain's CPU time per second of stereo audio.
        std::printf ("RESULT stereo_instances_per_core_48k=%.0f stereo_instances_per_core_192k=%.0f\n",
                     1.0e9 / (chain * sampleRate), 1.0e9 / (chain192 * 192000.0));
    }
};

using delvox::bench::measureRepeatedly;
} // namespace

using Vectors = delvox::Oversampler::Vectors;
BENCHMARK (processBlockLoud<2, 48000, Vectors::widest>)->Name ("processBlockLoud")->Apply (measureRepeatedly);
BENCHMARK (processBlockLoud<2, 48000, Vectors::avx2>)->Name ("processBlockAvx2")->Apply (measureRepeatedly);
BENCHMARK (processBlockLoud<2, 48000, Vectors::baseline>)->Name ("processBlockSse2")->Apply (measureRepeatedly);
BENCHMARK (processBlockLoud<1, 48000, Vectors::widest>)->Name ("processBlockMono")->Apply (measureRepeatedly);
BENCHMARK (processBlockLoud<1, 48000, Vectors::avx2>)->Name ("processBlockMonoAvx2")->Apply (measureRepeatedly);
BENCHMARK (processBlockLoud<1, 48000, Vectors::baseline>)->Name ("processBlockMonoSse2")->Apply (measureRepeatedly);
BENCHMARK (processBlockLoud<2, 192000, Vectors::widest>)->Name ("processBlock192k")->Apply (measureRepeatedly);
BENCHMARK (processBlockSilent)->Apply (measureRepeatedly);
BENCHMARK (oversamplingStage<true>)->Name ("oversampledStdTanh")->Apply (measureRepeatedly);
BENCHMARK (oversamplingStage<false>)->Name ("oversamplingOnly")->Apply (measureRepeatedly);
BENCHMARK (stereoOversamplerStage)->Name ("stereoOversamplerOnly")->Apply (measureRepeatedly);

// How long the path takes to come to rest (every state exactly zero) after loud input, in
// blocks of blockSize, at each rate.
void printTimesToRest()
{
    std::printf ("Silence until the path is at rest after loud noise (drive 5.5, mix 50, blocks of %d):\n", blockSize);
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto processor = makeProcessor (channels, rate);
        juce::AudioBuffer<float> buffer (channels, blockSize);
        const auto frames = processUntilSilent (*processor, buffer);
        std::printf ("  %6g kHz: %7.0f ms\n", rate / 1000.0, frames * 1000.0 / rate);
    }
}

// Every benchmark on the same processor, so that the ratios compare like with like: on a virtual
// machine two processors can differ by a third in speed, and by different amounts for different
// code. Run under taskset to choose one.
void stayOnThisProcessor()
{
#if defined(__linux__)
    const auto cpu = sched_getcpu();
    if (cpu < 0)
        return;

    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET ((size_t) cpu, &set);
    if (sched_setaffinity (0, sizeof (set), &set) == 0)
        std::printf ("Running on processor %d only\n", cpu);
#endif
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    stayOnThisProcessor();
    printTimesToRest();
    RatioReporter reporter;
    delvox::bench::runInterleaved ({ argv, argv + argc }, reporter);
    return 0;
}
