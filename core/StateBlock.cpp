#include "core/StateBlock.h"

namespace
{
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

// UTF-8 as the standard defines it, up to the first zero byte: no overlong forms, surrogates or
// code points beyond U+10FFFF. JUCE's own check lets such forms through and its parser then writes
// back bytes that no reader takes, so a block loaded from them would save as one that cannot load.
bool isStrictUtf8 (const char* text, int length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (int i = 0; i < length && bytes[i] != 0;)
    {
        const auto lead = bytes[i];
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // the range of the byte after the lead

        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (i + extra >= length && extra > 0)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto byte = bytes[i + k];
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                return false;
        }
        i += 1 + extra;
    }
    return true;
}
} // namespace

namespace StateBlock
{
void write (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) magicNumber);
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // The length of the text, without the header and the final zero.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destination.getSize() - 9);
    destination.copyFrom (&length, 4, sizeof (length));
}

Reading read (const void* data, size_t sizeInBytes, const juce::String& rootTag)
{
    const auto refuse = [] (const juce::String& problem)
    { return Reading { nullptr, problem }; };

    if (data == nullptr || sizeInBytes <= 8)
        return refuse ("it holds " + juce::String ((juce::int64) (data == nullptr ? 0 : sizeInBytes))
                       + " bytes, too few for a saved state");

    if (juce::ByteOrder::littleEndianInt (data) != magicNumber)
        return refuse ("it does not start with the saved-state mark \"VC2!\"");

    const auto length = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return refuse ("its length field is " + juce::String (length));

    const auto* text = static_cast<const char*> (data) + 8;
    const auto textLength = (int) juce::jmin ((juce::int64) sizeInBytes - 8, length);
    const auto notXml = "its text is not XML (or not valid UTF-8)";

    if (! isStrictUtf8 (text, textLength))
        return refuse (notXml);

    const auto document = juce::String::fromUTF8 (text, textLength);
    if (hasProcessingInstructionBeforeText (document.getCharPointer()))
        return refuse (notXml);

    auto xml = juce::parseXML (document);
    if (xml == nullptr)
        return refuse (notXml);

    if (rootTag.isNotEmpty() && ! xml->getTagName().equalsIgnoreCase (rootTag))
        return refuse ("its root element is <" + xml->getTagName() + ">, not <" + rootTag + ">");

    return { std::move (xml), {} };
}
} // namespace StateBlock
