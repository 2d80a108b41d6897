#include "core/PluginProcessor.h"

#include "core/StateBlock.h"

#include <cmath>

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

// The parameter whose entry holds a value that is not a finite number, or nullptr.
const ParameterDefinition* withNonFiniteValue (const juce::ValueTree& child)
{
    if (! child.hasProperty ("value") || std::isfinite ((double) child.getProperty ("value")))
        return nullptr;
    return findParameterDefinition (child.getProperty ("id").toString().toStdString());
}
} // namespace

void OrvanelDemoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    // A host can set a parameter to a value that is not a number; the sound uses the default then,
    // and so does the saved state, so that the fault does not travel with the file.
    for (auto child : state)
        if (const auto* definition = withNonFiniteValue (child))
            child.setProperty ("value", definition->defaultValue, nullptr);

    if (const auto xml = state.createXml())
        StateBlock::write (*xml, destData);
}

void OrvanelDemoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto block = StateBlock::read (data, (size_t) juce::jmax (0, sizeInBytes), apvts.state.getType().toString());

    if (block.xml != nullptr)
    {
        auto loaded = withoutRepeatedProperties (juce::ValueTree::fromXml (*block.xml));

        // A value that is not a number counts as missing.
        for (int i = loaded.getNumChildren(); --i >= 0;)
            if (withNonFiniteValue (loaded.getChild (i)) != nullptr)
                loaded.removeChild (i, nullptr);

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
