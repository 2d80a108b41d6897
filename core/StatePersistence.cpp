#include "core/PluginProcessor.h"

#include "core/StateBlock.h"

#include <cmath>
#include <limits>

namespace
{
// The tree the parameter state takes from a block the reader accepted, rebuilt from the parameter
// table: the root's name, and for each parameter the first PARAM entry that names it. Its value,
// read as a number, moves onto the parameter's grid and into its range; an entry without a value
// gives the default, and a parameter without an entry, or whose value is not a finite number,
// keeps its current value. Nothing else in the block reaches JUCE's value tree, which gives some
// attributes a meaning of its own (one whose name starts with "base64:" becomes a block of the
// size its text names), and only the six values are ever saved again.
// A value read as a number as JUCE reads it, except that an exponent of more digits than a double
// needs counts as not a number: JUCE's reader overflows an int on ten of them.
double readNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    while (p.isDigit() || *p == '.')
        ++p;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        while (*p == '0')
            ++p;
        int digits = 0;
        for (; p.isDigit(); ++p)
            if (++digits > 4)
                return std::numeric_limits<double>::quiet_NaN();
    }

    return text.getDoubleValue();
}

juce::ValueTree rebuiltFromTable (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& apvts)
{
    juce::ValueTree tree (xml.getTagName());

    // In the order of the tree in use, which the parameter state made, so that a state saved,
    // loaded and saved again is the same bytes.
    for (const auto& current : apvts.state)
    {
        const auto id = current.getProperty ("id").toString();
        const auto* definition = findParameterDefinition (id.toStdString());
        if (definition == nullptr)
            continue;

        auto& parameter = *apvts.getParameter (id);
        auto value = apvts.getRawParameterValue (id)->load();

        for (const auto* entry : xml.getChildWithTagNameIterator ("PARAM"))
        {
            if (entry->getStringAttribute ("id") != id)
                continue;

            if (! entry->hasAttribute ("value"))
                value = definition->defaultValue;
            else if (const auto number = readNumber (entry->getStringAttribute ("value")); std::isfinite (number))
                value = parameter.convertFrom0to1 (parameter.convertTo0to1 ((float) number));
            break;
        }

        juce::ValueTree entry ("PARAM");
        entry.setProperty ("id", id, nullptr);
        entry.setProperty ("value", value, nullptr);
        tree.appendChild (entry, nullptr);
    }

    return tree;
}
} // namespace

void OrvanelDemoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    // A host can set a parameter to a value that is not a number; the sound uses the default then,
    // and so does the saved state, so that the fault does not travel with the file.
    for (auto child : state)
    {
        const auto* definition = findParameterDefinition (child.getProperty ("id").toString().toStdString());
        if (definition != nullptr && ! std::isfinite ((double) child.getProperty ("value")))
            child.setProperty ("value", definition->defaultValue, nullptr);
    }

    if (const auto xml = state.createXml())
        StateBlock::write (*xml, destData);
}

void OrvanelDemoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadState (data, (size_t) juce::jmax (0, sizeInBytes));
}

bool OrvanelDemoAudioProcessor::loadState (const void* data, size_t sizeInBytes)
{
    const auto block = StateBlock::read (data, sizeInBytes, apvts.state.getType().toString());

    if (block.xml != nullptr)
    {
        // A state holds exactly its values: what the user said about the output before no longer
        // applies, and nothing here writes "POST-GAIN" on the link's behalf.
        linkRule.forget();
        apvts.replaceState (rebuiltFromTable (*block.xml, apvts));
    }

    needsUpdate = true;
    return block.xml != nullptr;
}
