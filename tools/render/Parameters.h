#pragma once

#include "core/PluginProcessor.h"
#include "tools/render/CommandLine.h"

namespace delvox::render
{
// Checks a --param setting against the parameter table (ID in any letter case, value inside the
// range) and sets it as a host does, through the parameter object. Throws Error.
void applyParameterSetting (OrvanelDemoAudioProcessor& processor, const ParameterSetting& setting);

// One line per parameter of the table: ID, name, range, step and default.
juce::String describeParameters();
} // namespace delvox::render
