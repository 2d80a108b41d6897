#pragma once

#include "tools/render/CommandLine.h"

namespace delvox::render
{
// Puts the settings of options.preset (a factory preset's name in any letter case) in front of the
// --param settings, so that those override it as they override a state file. Throws Error
// (usageError) for an unknown name, listing the names, and for --preset with --state.
void applyPreset (Options& options);

// Each preset's name and description, and below them its values as --param settings.
juce::String describePresets();
} // namespace delvox::render
