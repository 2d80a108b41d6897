#pragma once

#include "core/ParameterIds.h"

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstring>
#include <string>

// The LV2 plug-ins' port layout and URIs, shared by the plug-in, its UI and the program that
// writes the bundle's Turtle files. Both variants, stereo and mono, number their ports alike up to
// the audio ports, so one UI serves both:
//   0 to 5   the parameters, in host order, one input control port each
//   6        "enabled": the host's bypass (lv2:enabled), 1 runs the effect, 0 bypasses it
//   7        "latency": output, the latency in samples (lv2:reportsLatency)
//   8 ...    audio inputs, then audio outputs (in_1, in_2, out_1, out_2; mono in_1, out_1)
//   then     "editor": an optional atom sequence input, by which the editor tells the plug-in of
//            an output level set by hand (lv2/OutputByHand.h); 12 in stereo, 10 in mono
//   last     "output_heard": output, the output gain in dB the plug-in applies (the link law's
//            value or the level set by hand); 13 in stereo, 11 in mono
namespace delvox::lv2
{
inline constexpr uint32_t numParameterPorts = static_cast<uint32_t> (ParameterIds::count);
inline constexpr uint32_t enabledPort = numParameterPorts;
inline constexpr uint32_t latencyPort = numParameterPorts + 1;
inline constexpr uint32_t firstAudioPort = numParameterPorts + 2;

inline uint32_t editorPort (int channels) { return firstAudioPort + 2u * static_cast<uint32_t> (channels); }
inline uint32_t heardOutputPort (int channels) { return editorPort (channels) + 1u; }
inline uint32_t numPorts (int channels) { return heardOutputPort (channels) + 1u; }

// A parameter's port symbol: its ID with each hyphen (which a symbol cannot hold) written as an
// underscore: PRE_GAIN, POST_GAIN, hi_cut, low_cut, mix, link. Saved sessions and presets name
// ports by these, so they never change.
inline std::string portSymbol (const ParameterDefinition& parameter)
{
    std::string symbol (parameter.id);
    for (auto& c : symbol)
        if (c == '-')
            c = '_';
    return symbol;
}

// The plug-ins' URIs, from the stereo one (the build's DELVOX_LV2_URI).
inline std::string monoUri (const std::string& stereoUri) { return stereoUri + "-mono"; }
inline std::string uiUri (const std::string& stereoUri) { return stereoUri + "#ui"; }

// The data of a host's feature, or nullptr when the host does not give it.
inline const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// The key under which both variants keep the processor's saved state block.
inline std::string stateKey (const std::string& stereoUri) { return stereoUri + "#state"; }
} // namespace delvox::lv2
