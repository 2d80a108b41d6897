#include "core/PluginProcessor.h"

#include "core/StateBlock.h"

namespace
{
// A tree built from XML keeps every attribute, repeated names included; a parameter reads the
// first and a save writes the last. Keeping only the first makes what loads and what saves agree.
juce::ValueTree withoutRepeatedProperties (const juce::ValueTree& tree)
{
    juce::ValueTree result (tree.getType());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (! result.hasProperty (name))
            result.setProperty (name, tree.getProperty (name), nullptr);
    }

    for (const auto& child : tree)
        result.appendChild (withoutRepeatedProperties (child), nullptr);

    return result;
}
} // namespace

void OrvanelDemoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (const auto xml = state.createXml())
        StateBlock::write (*xml, destData);
}

void OrvanelDemoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto block = StateBlock::read (data, (size_t) juce::jmax (0, sizeInBytes), apvts.state.getType().toString());

    if (block.xml != nullptr)
    {
        auto loaded = withoutRepeatedProperties (juce::ValueTree::fromXml (*block.xml));

        // A parameter the block does not mention keeps its value. Left alone, the parameter state
        // would add an empty entry for it and fall back to the default.
        for (const char* id : ParameterIds::all)
        {
            if (! loaded.getChildWithProperty ("id", id).isValid())
            {
                juce::ValueTree entry ("PARAM");
                entry.setProperty ("id", id, nullptr);
                entry.setProperty ("value", apvts.getRawParameterValue (id)->load(), nullptr);
                loaded.appendChild (entry, nullptr);
            }
        }

        apvts.replaceState (loaded);
    }

    needsUpdate = true;
}
