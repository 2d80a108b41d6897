#pragma once

#include <juce_core/juce_core.h>

namespace delvox::render
{
// What is wrong with a saved-state block, or an empty string when it is one: the magic number,
// a length field that matches the text after it (the final zero byte may be missing), and XML
// whose root element is rootTag in any letter case. The processor itself ignores such blocks
// without a word, so the tool checks before loading.
juce::String findStateBlockProblem (const juce::MemoryBlock& block, const juce::String& rootTag);

// Reads and checks a state file. Throws Error.
juce::MemoryBlock loadStateFile (const juce::File& file, const juce::String& rootTag);
} // namespace delvox::render
