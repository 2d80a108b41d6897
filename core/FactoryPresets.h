#pragma once

#include "core/ParameterIds.h"

#include <array>
#include <cstddef>

// The factory presets: plain saved states, made from this table by the build (state files for the
// application, .vstpreset files, the LV2 bundle's presets.ttl) and read by delvox-render --preset.
// No processor code in it, so that the test hosts, which compile their own JUCE, can read it too.
//
// Levels were matched on pink noise at -18 dBFS RMS: with link off the output gain brings the
// preset to the input's RMS (within 0.1 dB); with link on the link law sets it (within 1.6 dB
// below), and "output" is the law's value on the parameter's 0.1 dB grid, where the editor would
// put it. None is louder than its input there by more than presetLevelBoundDb.
inline constexpr float presetLevelBoundDb = 1.0f;

// A preset's values are a ParameterSnapshot, given in the snapshot's member order; a member added
// to the snapshot takes its initial value in the rows that do not name it.
struct FactoryPreset
{
    const char* name;
    const char* description;
    ParameterSnapshot parameters;

    // The values in host order, as parameterDefinitions lists them, a switch as 0 or 1.
    std::array<float, ParameterIds::count> values() const
    {
        std::array<float, ParameterIds::count> inHostOrder {};
        for (size_t i = 0; i < inHostOrder.size(); ++i)
            inHostOrder[i] = parameters.get (parameterDefinitions[i]);
        return inHostOrder;
    }
};

// Each row: name, description, { drive, output dB, hi-cut Hz, low-cut Hz, mix %, link }.
// clang-format off
inline constexpr FactoryPreset factoryPresets[] = {
    { "Gentle Colour", "a touch of low-order harmonics at the same level, for a bus or the whole mix",
      { 1.5f, -4.6f, 20000.0f, 20.0f, 100.0f, false } },
    { "Warm Tape", "soft drive with the top rolled off, like a tape machine pushed a little",
      { 3.0f, -9.1f, 12000.0f, 30.0f, 100.0f, false } },
    { "Vocal Presence", "brings a voice forward: harmonics from the upper mids blended under the dry take",
      { 4.0f, -7.7f, 14000.0f, 180.0f, 45.0f, false } },
    { "Vocal Grit", "audible edge for rock and rap vocals, the lows kept out of the drive",
      { 6.0f, -11.6f, 10000.0f, 250.0f, 60.0f, false } },
    { "Drum Bus Glue", "rounds off the peaks and thickens a drum bus without changing its balance",
      { 3.5f, -10.5f, 18000.0f, 25.0f, 100.0f, false } },
    { "Drum Crush", "drums driven hard and blended back at half, for body and room",
      { 8.0f, -16.5f, 12000.0f, 60.0f, 50.0f, true } },
    { "Bass Drive", "growl for bass guitar or synth bass, the fizz above 5 kHz taken off",
      { 5.0f, -13.2f, 5000.0f, 35.0f, 100.0f, false } },
    { "Bass Upper Grit", "distorts only the bass's upper harmonics; the clean low end comes from the dry path",
      { 7.0f, -11.1f, 6000.0f, 300.0f, 50.0f, false } },
    { "Parallel Saturation", "dense saturation at middle mix: body added, transients kept by the dry half",
      { 6.5f, -14.6f, 20000.0f, 20.0f, 50.0f, true } },
    { "Hard Drive", "heavy distortion, the output lowered by the link law as the drive rises",
      { 9.0f, -17.7f, 16000.0f, 40.0f, 100.0f, true } },
};
// clang-format on

inline constexpr int numFactoryPresets = static_cast<int> (std::size (factoryPresets));
