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

// Why a text is refused when JUCE's parser cannot make sense of it.
inline constexpr const char* notXml = "its text is not XML (or not valid UTF-8)";

// A saved state is a few hundred bytes, two elements deep. The limits leave room for a hand-edited
// file and bound what JUCE's parser and the value tree (whose attribute look-ups are linear, so a
// huge element costs the square of its size) ever get.
inline constexpr size_t maximumTextBytes = 64 * 1024;
inline constexpr int maximumDepth = 16;

// Reads a block whose root element is rootTag in any letter case (any root when rootTag is empty).
// The length field must be above 0; a length beyond the data reads what is there (saved files rely
// on it), a shorter one ignores the rest; the text ends at the first zero byte. Before JUCE's parser
// sees the text, one linear pass refuses, with the reason: more than maximumTextBytes, text that is
// not strict UTF-8, a document type declaration or any other declaration, an entity other than the
// five predefined ones and character references, nesting deeper than maximumDepth, a comment,
// processing instruction or CDATA section that is not closed, and a processing instruction followed
// by text inside an element (JUCE's parser loops for ever on it). Comments and processing
// instructions elsewhere load, and whatever follows the root element is ignored, as JUCE ignores it.
Reading read (const void* data, size_t sizeInBytes, const juce::String& rootTag);

// The pass read() runs over the text before JUCE's parser sees it, without the size limit: why the
// text is refused, or an empty string.
juce::String checkXml (const juce::String& text);
} // namespace StateBlock
