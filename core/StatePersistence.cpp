#include "core/PluginProcessor.h"

void OrvanelDemoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvanelDemoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // getXmlFromBinary ignores short blocks, a wrong magic number, a length field of 0 or below
    // and text that does not parse; a length larger than the data reads only what is there.
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
    {
        if (xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        {
            auto loaded = juce::ValueTree::fromXml (*xml);

            // A parameter the block does not mention keeps its value. Left alone, the parameter
            // state would add an empty entry for it and fall back to the default.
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
    }

    needsUpdate = true;
}
