#include "tools/render/StateFile.h"

#include "tools/render/Error.h"

#include "core/PluginProcessor.h"

namespace delvox::render
{
namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;
constexpr juce::int64 largestStateFile = 1 << 20;
} // namespace

juce::String findStateBlockProblem (const juce::MemoryBlock& block, const juce::String& rootTag)
{
    const auto size = block.getSize();
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    if (size <= 8)
        return "it holds " + juce::String ((int) size) + " bytes, too few for a saved state";

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return "it does not start with the saved-state mark \"VC2!\"";

    const auto length = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto textBytes = (juce::int64) size - 8;

    if (length <= 0)
        return "its length field is " + juce::String (length);

    const bool complete = textBytes == length + 1 && bytes[8 + length] == 0;
    if (! (complete || textBytes == length))
        return "its length field says " + juce::String (length) + " bytes of text, but " + juce::String (textBytes)
             + " bytes follow";

    // The processor's own reader: it refuses text that JUCE's XML parser cannot take safely.
    const auto xml = OrvanelDemoAudioProcessor::xmlFromStateBlock (block.getData(), (int) size);

    if (xml == nullptr)
        return "its text is not XML (or not valid UTF-8)";

    if (! xml->getTagName().equalsIgnoreCase (rootTag))
        return "its root element is <" + xml->getTagName() + ">, not <" + rootTag + ">";

    return {};
}

juce::MemoryBlock loadStateFile (const juce::File& file, const juce::String& rootTag)
{
    if (! file.existsAsFile())
        throw Error (fileError, "cannot read state file " + quoted (file) + ": no such file");

    if (file.getSize() > largestStateFile)
        throw Error (fileError, "state file " + quoted (file) + " is damaged: at "
                                    + juce::String (file.getSize()) + " bytes it is far too large for a saved state");

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        throw Error (fileError, "cannot read state file " + quoted (file));

    if (const auto problem = findStateBlockProblem (block, rootTag); problem.isNotEmpty())
        throw Error (fileError, "state file " + quoted (file) + " is damaged: " + problem);

    return block;
}
} // namespace delvox::render
