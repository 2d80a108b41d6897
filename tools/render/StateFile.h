#pragma once

#include <juce_core/juce_core.h>

namespace delvox::render
{
// Reads a state file and checks its block with the processor's own reader, rootTag being the root
// element the processor takes: the processor ignores a block it cannot use silently, so the
// tool checks before loading. Throws Error.
juce::MemoryBlock loadStateFile (const juce::File& file, const juce::String& rootTag);
} // namespace delvox::render
