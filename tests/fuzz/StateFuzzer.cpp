// libFuzzer target: any bytes handed to setStateInformation leave every parameter finite, in its
// range and on its grid, save into a small block that loads the same values and saves again to the
// same bytes, and never crash, leak or trip a sanitizer. Run with tests/fuzz/state.dict, -timeout
// and -malloc_limit_mb / -rss_limit_mb, so that a slow input or a large allocation is a finding too.
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "core/PluginProcessor.h"

namespace
{
juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
OrvanelDemoAudioProcessor* processor = nullptr;

void check (bool condition, const char* what, const juce::String& id, float value)
{
    if (! condition)
    {
        std::fprintf (stderr, "%s: %s = %g\n", what, id.toRawUTF8(), (double) value);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;

    // A long-lived processor carries state from one input to the next, as a host's does; a fresh
    // one now and then keeps the corpus reproducible.
    if (processor == nullptr || (size > 0 && data[0] == 'R'))
    {
        delete processor;
        processor = new OrvanelDemoAudioProcessor();
    }

    processor->setStateInformation (data, (int) size);
    check (processor->needsUpdate.exchange (false), "update flag not raised", "", 0.0f);

    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged->getNormalisableRange();
        const auto value = range.convertFrom0to1 (ranged->getValue());
        const auto raw = processor->apvts.getRawParameterValue (ranged->getParameterID())->load();
        check (raw >= range.start && raw <= range.end, "out of range", ranged->getParameterID(), raw);
        check (raw == range.snapToLegalValue (raw), "off the grid", ranged->getParameterID(), raw);
        check (std::abs (value - raw) <= 1e-3f * std::max (1.0f, std::abs (raw)), "raw value disagrees", ranged->getParameterID(), raw);
    }

    // Whatever was loaded saves into a small block that loads back to the same values and saves
    // again to the same bytes.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    check (saved.getSize() < 1024, "saved block is large", "", (float) saved.getSize());
    OrvanelDemoAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    for (const char* id : ParameterIds::all)
        check (copy.apvts.getRawParameterValue (id)->load() == processor->apvts.getRawParameterValue (id)->load(),
               "round trip changed", id, copy.apvts.getRawParameterValue (id)->load());
    juce::MemoryBlock savedAgain;
    copy.getStateInformation (savedAgain);
    check (savedAgain == saved, "second save differs", "", (float) savedAgain.getSize());

    return 0;
}
