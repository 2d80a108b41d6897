#include "core/StateBlock.h"

#include <algorithm>
#include <cstring>

namespace
{
// One pass over the text that follows JUCE's XmlDocument step by step without building anything,
// and refuses what a saved state never holds and what that parser cannot take safely: it expands
// entities from a document type declaration recursively, recurses once per nesting level, and loops
// for ever on a processing instruction followed by text inside an element (it skips the instruction
// as space, then rolls back to read the text and stops at the instruction again). Everything after
// the root element is ignored, as JUCE's parser ignores it.
class XmlGate
{
public:
    explicit XmlGate (juce::String::CharPointerType text) : p (text) {}

    juce::String check()
    {
        bool sawInstruction = false;
        if (skipSpace (sawInstruction) && refuseDeclaration())
        {
            if (*p != '<')
                refuse (unexpected());
            else
                element();
        }
        return problem;
    }

private:
    juce::String::CharPointerType p;
    juce::String problem;
    int depth = 0;

    bool ok() const noexcept { return problem.isEmpty(); }

    bool refuse (const juce::String& reason)
    {
        if (ok())
            problem = reason;
        return false;
    }

    bool at (const char* ascii) const noexcept
    {
        auto q = p;
        for (; *ascii != 0; ++ascii, ++q)
            if (*q != (juce::juce_wchar) *ascii)
                return false;
        return true;
    }

    // JUCE's parser takes letters and digits beyond ASCII in names, and white space beyond ASCII
    // between them, as the C library's locale classifies them: the same text would load under one
    // locale and not under another. A saved state's markup is ASCII, so only ASCII is taken there.
    static bool isNameChar (juce::juce_wchar c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    }

    static bool isSpace (juce::juce_wchar c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

    void skipAsciiSpace() noexcept
    {
        while (isSpace (*p))
            ++p;
    }

    // Why the markup is refused at a character that cannot stand here.
    juce::String unexpected() const
    {
        if (p.isEmpty())
            return endsInside();
        if (*p >= 0x80)
            return "its XML has a character other than ASCII in its markup (U+"
                 + juce::String::toHexString ((int) *p).toUpperCase().paddedLeft ('0', 4) + ")";
        return StateBlock::notXml;
    }

    void skipName() noexcept
    {
        while (isNameChar (*p))
            ++p;
    }

    // Moves past the next occurrence of the marker; false when there is none.
    bool skipPast (const char* marker) noexcept
    {
        for (; ! p.isEmpty(); ++p)
        {
            if (at (marker))
            {
                p += (int) std::strlen (marker);
                return true;
            }
        }
        return false;
    }

    // Whitespace, comments and processing instructions, as the parser skips them between tokens.
    bool skipSpace (bool& sawInstruction)
    {
        for (;;)
        {
            skipAsciiSpace();

            if (at ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return refuse ("its XML has a comment that is not closed");
            }
            else if (at ("<?"))
            {
                p += 2;
                if (! skipPast ("?>"))
                    return refuse ("its XML has a processing instruction that is not closed");
                sawInstruction = true;
            }
            else
                return true;
        }
    }

    // Anything starting with <! other than a comment or (in content) a CDATA section.
    bool refuseDeclaration()
    {
        if (! at ("<!"))
            return true;

        auto q = p + 2;
        const auto name = juce::String (q, 7);
        if (name.equalsIgnoreCase ("DOCTYPE"))
            return refuse ("its XML has a document type declaration");
        return refuse ("its XML has a declaration (<!" + juce::String (q, 1) + "...)");
    }

    // Any character but zero that UTF-8 can hold: JUCE's writer escapes control characters as
    // character references, so those must load again; a zero would cut the text short.
    static bool isWritableChar (juce::int64 c) noexcept
    {
        return c > 0 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
    }

    // The five predefined entities (in any letter case, as the parser reads them) and character
    // references; nothing that could refer to a declaration.
    bool entity()
    {
        const auto start = p;
        ++p;
        for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            const auto length = (int) std::strlen (name);
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p == '#')
        {
            ++p;
            const bool hex = *p == 'x' || *p == 'X';
            if (hex)
                ++p;

            juce::int64 code = 0;
            int digits = 0;
            for (; digits < 8; ++digits, ++p)
            {
                const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                       : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);
                if (value < 0)
                    break;
                code = code * (hex ? 16 : 10) + value;
            }

            if (digits > 0 && *p == ';' && isWritableChar (code))
            {
                ++p;
                return true;
            }
        }

        auto end = start + 1;
        for (int i = 0; i < 32 && *end != ';' && ! end.isEmpty() && ! juce::CharacterFunctions::isWhitespace (*end); ++i)
            ++end;
        return refuse ("its XML has the entity " + juce::String (start, end) + (*end == ';' ? ";" : "")
                       + ", which a saved state does not use");
    }

    bool quotedValue()
    {
        const auto quote = *p;
        for (++p;;)
        {
            const auto c = *p;
            if (c == 0)
                return refuse (endsInside());
            if (c == quote)
            {
                ++p;
                return true;
            }
            if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else
                ++p;
        }
    }

    static juce::String endsInside() { return "its XML ends before its root element is closed"; }

    // At '<' of a start tag.
    bool element()
    {
        ++p;
        bool sawInstruction = false;
        if (! isNameChar (*p) && ! skipSpace (sawInstruction))
            return false;
        if (! isNameChar (*p))
            return refuse (unexpected());

        if (++depth > StateBlock::maximumDepth)
            return refuse ("its XML nests elements more than " + juce::String (StateBlock::maximumDepth) + " levels deep");
        skipName();

        for (;;)
        {
            if (! skipSpace (sawInstruction))
                return false;

            if (at ("/>"))
            {
                p += 2;
                --depth;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                return content();
            }
            if (! isNameChar (*p))
                return refuse (unexpected());

            skipName();
            if (! skipSpace (sawInstruction))
                return false;
            if (*p != '=')
                return refuse (unexpected());
            ++p;
            if (! skipSpace (sawInstruction))
                return false;
            if (*p != '"' && *p != '\'')
                return refuse (unexpected());
            if (! quotedValue())
                return false;
        }
    }

    // After the '>' of a start tag, up to and including the matching end tag.
    bool content()
    {
        for (;;)
        {
            bool sawInstruction = false;
            if (! skipSpace (sawInstruction))
                return false;

            if (p.isEmpty())
                return refuse (endsInside());

            if (at ("</"))
            {
                if (! skipPast (">"))
                    return refuse (endsInside());
                --depth;
                return true;
            }
            if (at ("<![CDATA["))
            {
                p += 9;
                if (! skipPast ("]]>"))
                    return refuse ("its XML has a CDATA section that is not closed");
                continue;
            }
            if (! refuseDeclaration())
                return false;
            if (*p == '<')
            {
                if (! element())
                    return false;
                continue;
            }

            if (sawInstruction)
                return refuse ("its XML has a processing instruction followed by text inside an element");
            if (! text())
                return false;
        }
    }

    // Character data up to the next tag; comments inside it are skipped as the parser skips them.
    bool text()
    {
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return refuse (endsInside());
            if (at ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return refuse ("its XML has a comment that is not closed");
            }
            else if (c == '<')
                return true;
            else if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else
                ++p;
        }
    }
};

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

juce::String checkXml (const juce::String& text)
{
    return XmlGate (text.getCharPointer()).check();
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
    const auto textLength = (size_t) juce::jmin ((juce::int64) sizeInBytes - 8, length);
    const auto textEnd = std::find (text, text + juce::jmin (textLength, maximumTextBytes + 1), '\0');
    if ((size_t) (textEnd - text) > maximumTextBytes)
        return refuse ("its text is longer than a saved state can be (" + juce::String ((int) (maximumTextBytes / 1024)) + " KiB)");

    if (! isStrictUtf8 (text, (int) (textEnd - text)))
        return refuse (notXml);

    const auto document = juce::String::fromUTF8 (text, (int) (textEnd - text));
    if (auto problem = checkXml (document); problem.isNotEmpty())
        return refuse (problem);

    auto xml = juce::parseXML (document);
    if (xml == nullptr)
        return refuse (notXml);

    if (rootTag.isNotEmpty() && ! xml->getTagName().equalsIgnoreCase (rootTag))
        return refuse ("its root element is <" + xml->getTagName() + ">, not <" + rootTag + ">");

    return { std::move (xml), {} };
}
} // namespace StateBlock
