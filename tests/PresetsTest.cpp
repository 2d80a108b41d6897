// The factory presets: the state files the build made are ordinary saved states with the table's
// values, and each preset's level on pink noise stays within its bound.
#include <gtest/gtest.h>

#include "core/FactoryPresets.h"
#include "tests/support/Render.h"

#include <cmath>
#include <iostream>

namespace
{
using namespace delvox::test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::File presetFolder() { return juce::File (DELVOX_PRESET_FILES).getChildFile ("app"); }

juce::MemoryBlock loadPresetState (const FactoryPreset& preset)
{
    juce::MemoryBlock state;
    EXPECT_TRUE (presetFolder().getChildFile (juce::String (preset.name) + ".state").loadFileAsData (state)) << preset.name;
    return state;
}

// Pink noise (white noise through Paul Kellet's three-pole filter), scaled to rmsDb dBFS RMS.
juce::AudioBuffer<float> pinkNoise (int channels, int frames, double rmsDb)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    juce::Random random (27);
    for (int channel = 0; channel < channels; ++channel)
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        for (int i = 0; i < frames; ++i)
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            buffer.setSample (channel, i, b0 + b1 + b2 + white * 0.1848f);
        }
    }

    double sum = 0.0;
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < frames; ++i)
            sum += juce::square ((double) buffer.getSample (channel, i));
    buffer.applyGain ((float) (std::pow (10.0, rmsDb / 20.0) / std::sqrt (sum / (channels * frames))));
    return buffer;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int start)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < buffer.getNumSamples(); ++i)
            sum += juce::square ((double) buffer.getSample (channel, i));
    return 10.0 * std::log10 (sum / (buffer.getNumChannels() * (buffer.getNumSamples() - start)));
}

TEST (FactoryPresets, TableHasDistinctNamesAndLinkedOutputsOnTheLaw)
{
    EXPECT_GE (numFactoryPresets, 8);

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& preset = factoryPresets[i];
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (juce::String (preset.description).isNotEmpty());

        for (int j = i + 1; j < numFactoryPresets; ++j)
            EXPECT_FALSE (juce::String (preset.name).equalsIgnoreCase (factoryPresets[j].name)) << "--preset takes any letter case";

        // With link on, the output is where the editor puts it: the law's value on the 0.1 dB grid.
        const auto& values = preset.parameters;
        if (values.link)
        {
            EXPECT_NEAR (values.postGainDb, std::round (linkedPostGainDb (values.drive) * 10.0f) / 10.0f, 1.0e-4f);
        }
    }

    // Nothing but the table's presets: a renamed preset leaves no file behind.
    const auto files = presetFolder().findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (files.size(), numFactoryPresets);
    for (const auto& file : files)
        EXPECT_EQ (file.getFileExtension(), ".state") << file.getFileName();
}

TEST (FactoryPresets, EachStateFileLoadsIntoAFreshProcessorWithTheTableValues)
{
    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto state = loadPresetState (preset);

        OrvanelDemoAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());

        const auto values = preset.values();
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (getParameter (processor, ParameterIds::all[i]), values[i], 1.0e-4f) << ParameterIds::all[i];

        // An ordinary saved state: the processor saves the very same bytes back.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        EXPECT_EQ (saved, state);
    }
}

TEST (FactoryPresets, LevelOnPinkNoiseStaysWithinTheBound)
{
    // Pink noise at -18 dBFS RMS, a usual mixing level; the first 0.25 s are left out.
    constexpr double inputDb = -18.0;
    const auto input = pinkNoise (2, (int) sampleRate * 4, inputDb);
    const int start = (int) sampleRate / 4;

    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto state = loadPresetState (preset);

        OrvanelDemoAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (prepare (processor, sampleRate, blockSize, 2));

        auto output = input;
        delvox::harness::process (processor, output, blockSize);
        const auto gainDb = rmsDb (output, start) - rmsDb (input, start);
        std::cout << "  " << juce::String (preset.name).paddedRight (' ', 22) << juce::String (gainDb, 2) << " dB" << std::endl;

        EXPECT_LE (gainDb, presetLevelBoundDb);
        // Where the output gain matches the level by hand, it is matched from below too.
        if (! preset.parameters.link)
        {
            EXPECT_GE (gainDb, -presetLevelBoundDb);
        }
    }
}
} // namespace
