// The CLAP plug-in's process() against the processBlock that the VST3 runs, on the same stereo block
// of loud noise at drive 5.5 and mix 50, measured in the same run: the ratio printed at the end is
// what the CLAP shell costs on top (target: within 5 %). With events: the same, with a drive and a
// mix event in the middle of every block, which splits it in two.
//   delvox_clap_bench MODULE [benchmark options]
#include <benchmark/benchmark.h>

#include <clap/entry.h>
#include <clap/ext/params.h>
#include <clap/plugin-factory.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "bench/LeastOfRepetitions.h"
#include "harness/Host.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr int channels = 2;
// Set by main before the benchmarks run, since a benchmark function receives nothing but its
// State.
std::string modulePath;

// The fixed seed gives each call the same samples, so the benchmarks compare like with like.
juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> buffer (channels, (int) blockSize);
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < (int) blockSize; ++i)
            buffer.setSample (channel, i, distribution (generator));
    return buffer;
}

void vst3ProcessBlock (benchmark::State& state)
{
    OrvanelDemoAudioProcessor processor;
    delvox::harness::setParameter (processor, ParameterIds::preGain, 5.5f);
    delvox::harness::setParameter (processor, ParameterIds::mix, 50.0f);
    delvox::harness::prepare (processor, sampleRate, (int) blockSize, channels);
    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (channels, (int) blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // Processing overwrites the buffer, so the input is restored each time. The copy is timed
        // too, here as in clapProcess, and so weighs on both sides of the ratio.
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// Parameter events for one process().
struct Events
{
    std::vector<clap_event_param_value_t> values;
    // The callbacks find the values through ctx, which holds this object's address: an Events must
    // stay where it was built, as a copy's list would still read the original. The header pointer
    // handed out points into the vector, so nothing may be added while a process() or flush()
    // reads it.
    clap_input_events_t in { this, [] (const clap_input_events_t* l)
                             { return (uint32_t) static_cast<Events*> (l->ctx)->values.size(); },
                             [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
                             { return &static_cast<Events*> (l->ctx)->values[i].header; } };

    // CLAP wants events sorted by time, and nothing here sorts them: add them in that order. The
    // four -1 are wildcards for note, port, channel and key, so the value applies to the whole
    // plug-in.
    void add (uint32_t time, clap_id id, double value)
    {
        values.push_back ({ { sizeof (clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 }, id, nullptr, -1, -1, -1, -1, value });
    }
};

// The library may call this several times per measurement. Each call loads the module and makes a
// new plug-in, all outside the timed loop.
template <bool midBlockEvents>
void clapProcess (benchmark::State& state)
{
    // RTLD_NOW resolves the module's functions here, so that no lazy binding falls into the timed
    // loop.
    auto* module = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto* entry = module != nullptr ? static_cast<const clap_plugin_entry_t*> (dlsym (module, "clap_entry")) : nullptr;
    if (entry == nullptr || ! entry->init (modulePath.c_str()))
    {
        state.SkipWithError ("the CLAP module does not load");
        return;
    }
    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    // A minimal host: it offers no extensions and ignores the plug-in's requests for a restart,
    // processing or a callback.
    clap_host_t host { CLAP_VERSION_INIT, nullptr, "delvox_clap_bench", "", "", "1", [] (const clap_host_t*, const char*) -> const void*
                       { return nullptr; },
                       [] (const clap_host_t*) {}, [] (const clap_host_t*) {}, [] (const clap_host_t*) {} };
    const auto* plugin = factory->create_plugin (factory, &host, factory->get_plugin_descriptor (factory, 0)->id);
    plugin->init (plugin);
    const auto* params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    Events start, none, middle;
    start.add (0, 1, 5.5);
    start.add (0, 5, 50.0);
    // The values they already hold: the block is split, the sound the same as without events.
    middle.add (blockSize / 2, 1, 5.5);
    // Both events fall on frame 512 / 2 = 256, so they share one split into two halves of 256
    // frames.
    middle.add (blockSize / 2, 5, 50.0);
    // Sets drive and mix before activation, as vst3ProcessBlock sets them before prepare.
    params->flush (plugin, &start.in, nullptr);
    plugin->activate (plugin, sampleRate, 1, blockSize);
    plugin->start_processing (plugin);

    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (channels, (int) blockSize);
    // Taken once for all iterations: makeCopyOf keeps the storage, as the size never changes.
    float* pointers[] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    clap_audio_buffer_t audio { pointers, nullptr, channels, 0, 0 };
    clap_output_events_t out { nullptr, [] (const clap_output_events_t*, const clap_event_header_t*)
                               { return true; } };
    // Input and output are the same buffer, so the plug-in works in place as processBlock does.
    clap_process_t process { 0, blockSize, nullptr, &audio, &audio, 1, 1, midBlockEvents ? &middle.in : &none.in, &out };
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        plugin->process (plugin, &process);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // The reverse of the set-up: the plug-in's code lives in the module, so it must be destroyed
    // before deinit and dlclose.
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    plugin->destroy (plugin);
    entry->deinit();
    dlclose (module);
}

// The ratios (bench/LeastOfRepetitions.h: how they are measured).
class RatioReporter : public delvox::bench::LeastTimeReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The keys must match the names registered below; a name with no measurement reads as 0.
        const auto vst3 = nsPerIteration["vst3ProcessBlock"], clap = nsPerIteration["clapProcess"], split = nsPerIteration["clapProcessSplit"];
        std::printf ("\nstereo, %g kHz, block %u, drive 5.5, mix 50\n", sampleRate / 1000.0, blockSize);
        // One iteration handles 512 frames, so 5120 ns per iteration prints as 10.0.
        std::printf ("  processBlock (as the VST3 runs it) %8.1f ns per frame\n", vst3 / blockSize);
        std::printf ("  CLAP process                       %8.1f ns per frame\n", clap / blockSize);
        std::printf ("  CLAP process, events mid-block     %8.1f ns per frame\n", split / blockSize);
        std::printf ("RESULT clap_vs_vst3=%.3f (target: <= 1.05) clap_split_vs_vst3=%.3f\n", clap / vst3, split / vst3);
    }
};

using delvox::bench::measureRepeatedly;
} // namespace

BENCHMARK (vst3ProcessBlock)->Apply (measureRepeatedly);
// Without Name the template argument would be part of the name, and Finalize would not find it.
BENCHMARK (clapProcess<false>)->Name ("clapProcess")->Apply (measureRepeatedly);
BENCHMARK (clapProcess<true>)->Name ("clapProcessSplit")->Apply (measureRepeatedly);

int main (int argc, char** argv)
{
    // A leading dash means an option stands where the module's path must be.
    if (argc < 2 || argv[1][0] == '-')
    {
        std::fprintf (stderr, "usage: delvox_clap_bench MODULE [benchmark options]\n");
        return 2;
    }
    modulePath = argv[1];
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<char*> arguments { argv[0] };
    // Leaves the module's path out, so the benchmark library sees only the program's name and its
    // own options.
    arguments.insert (arguments.end(), argv + 2, argv + argc);
    RatioReporter reporter;
    delvox::bench::runInterleaved (arguments, reporter);
    return 0;
}
