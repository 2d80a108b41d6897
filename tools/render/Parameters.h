#pragma once

#include "core/PluginProcessor.h"
#include "tools/render/CommandLine.h"

namespace delvox::render
{
// Checks a --param setting against the parameter table (ID in any letter case, value inside the
// range) and sets it as a host does, through the parameter object. Throws Error.
void applyParameterSetting (OrvanelDemoAudioProcessor& processor, const ParameterSetting& setting);

// Sets up a processor as a run does: the state block when there is one, then every --param on
// top of it. Throws Error.
void applySettings (OrvanelDemoAudioProcessor& processor, const Options& options, const juce::MemoryBlock* state);

// One line per parameter of the table: ID, name, range, unit, step and default.
juce::String describeParameters();
} // namespace delvox::render
