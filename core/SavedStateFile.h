#pragma once

#include <juce_core/juce_core.h>

// A state file as the application's "Save current state..." writes it, read and checked with the
// processor's own block reader before anything is loaded: the processor ignores a block it cannot
// use without a word, so the application and delvox-render tell the user why instead, in the
// same words.
struct SavedStateFile
{
    juce::MemoryBlock block; // the file's bytes when they hold a usable state
    juce::String problem;    // why not, as one line naming the file; empty when usable

    // The largest file taken for a state: a saved state is a few hundred bytes.
    static constexpr juce::int64 largestSize = 1 << 20;

    // rootTag: the root element the processor takes.
    static SavedStateFile read (const juce::File& file, const juce::String& rootTag);
};
