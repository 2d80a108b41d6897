#include "core/PluginProcessor.h"

namespace
{
constexpr juce::uint32 stateMagicNumber = 0x21324356;

// JUCE's parser skips whitespace, comments and processing instructions between elements; inside an
// element it then rolls back to read text, and a processing instruction there followed by text
// makes it skip and roll back for ever. Finds a processing instruction after which that skipping
// stops at anything but a tag or the end. Outside the root element (before it or after it) a
// processing instruction is followed by a tag or the end, and JUCE skips it safely.
bool hasProcessingInstructionBeforeText (juce::String::CharPointerType text)
{
    for (auto start = text; ! start.isEmpty(); ++start)
    {
        if (*start != '<' || start[1] != '?')
            continue;

        auto p = start;
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            const bool isComment = p[0] == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-';
            const bool isInstruction = p[0] == '<' && p[1] == '?';
            if (! (isComment || isInstruction))
                break;

            p += isComment ? 4 : 2;
            const auto close = p.indexOf (juce::CharPointer_ASCII (isComment ? "-->" : "?>"));
            if (close < 0)
                return false; // the parser stops at the end of the text
            p += close + (isComment ? 3 : 2);
        }

        if (! p.isEmpty() && *p != '<')
            return true;
    }

    return false;
}
} // namespace

// The checks of AudioProcessor::getXmlFromBinary (too short, wrong magic number, length field of 0
// or below; a length beyond the data reads only what is there), plus two that keep damaged text
// away from JUCE's XML parser: text that is not valid UTF-8 (the parser can step past its end)
// and a processing instruction followed by text (inside an element it sends the parser into an
// endless loop). A saved state holds neither.
std::unique_ptr<juce::XmlElement> OrvanelDemoAudioProcessor::xmlFromStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagicNumber)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto textLength = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (text, textLength))
        return {};

    const auto document = juce::String::fromUTF8 (text, textLength);
    if (hasProcessingInstructionBeforeText (document.getCharPointer()))
        return {};

    return juce::parseXML (document);
}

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
        copyXmlToBinary (*xml, destData);
}

void OrvanelDemoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = xmlFromStateBlock (data, sizeInBytes))
    {
        if (xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        {
            auto loaded = withoutRepeatedProperties (juce::ValueTree::fromXml (*xml));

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
