#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The saved-state block, as AudioProcessor::copyXmlToBinary lays it out: the magic number (the
// bytes "VC2!"), the length of the text as a little-endian 32-bit integer, the XML as one line of
// UTF-8, and a final zero byte.
namespace StateBlock
{
inline constexpr juce::uint32 magicNumber = 0x21324356;

// Replaces destination's content with the block holding xml.
void write (const juce::XmlElement& xml, juce::MemoryBlock& destination);

struct Reading
{
    std::unique_ptr<juce::XmlElement> xml; // null when the block is refused
    juce::String problem;                  // why it is refused, as words for the user; empty when read
};

// Reads a block whose root element is rootTag in any letter case (any root when rootTag is empty).
// The length field must be above 0; a length beyond the data reads what is there (saved files rely
// on it), a shorter one ignores the rest. Refuses text that is not valid UTF-8 and a processing
// instruction followed by text: JUCE's XML parser can step past the end of the one and loop for
// ever on the other (inside an element). Comments and processing instructions outside the root
// element load. A saved state holds none of these.
Reading read (const void* data, size_t sizeInBytes, const juce::String& rootTag);
} // namespace StateBlock
