/*
 * Builds a table of saved-state blocks that a test loads one by one, each with the outcome to
 * expect. The rows write their XML by hand and wrap it with block(), so magic number and length
 * are right and the XML alone is unusual. An expected problem text marks a block that is refused
 * and leaves the defaults; an empty one marks a block that loads. The six expected values then
 * tell whether the good part of the XML still took effect.
 */
#pragma once

#include "tests/support/StateBlocks.h"

#include <array>
#include <string>
#include <vector>

// Saved-state blocks that JUCE's value tree or its XML writer would turn against a host: attributes
// that the value tree reads as a block of any size, text that grows when it is written back, and
// markup outside ASCII, which JUCE's parser reads as the C library's locale says.
namespace delvox::test::state
{
// One row of the table. The data is a std::string because a block holds zero bytes, in its length
// field and at its end, which a C string would cut short.
struct HostileState
{
    const char* name;
    std::string data;
    const char* problem;           // empty: the block loads
    std::array<float, 6> expected; // the six values after loading it into a fresh processor
};

// Joins count copies of text, and gives an empty string for a count of 0. The reserve makes one
// allocation do for the long rows: 5,000 copies of the five characters of an empty attribute take
// 25,000 bytes.
inline std::string repeated (const std::string& text, size_t count)
{
    std::string result;
    result.reserve (text.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

inline std::vector<HostileState> hostileStates()
{
    // The values stand in host order, with mix fifth. mix35 differs from the defaults there alone,
    // 35 against 100, so a row shows whether its mix parameter was read.
    const std::array<float, 6> defaults { 0.0f, 0.0f, 20000.0f, 20.0f, 100.0f, 1.0f };
    const std::array<float, 6> mix35 { 0.0f, 0.0f, 20000.0f, 20.0f, 35.0f, 1.0f };
    const std::string mix = R"(<PARAM id="mix" value="35"/>)";
    // Pastes rootAttributes straight after the element name, so a caller that passes any must
    // begin them with a space.
    const auto document = [] (const std::string& rootAttributes, const std::string& children)
    { return block (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS)" + rootAttributes + ">" + children + "</PARAMETERS>"); };
    // The UTF-8 bytes of U+00E9 and U+2003, written as escapes so that the encoding of this source
    // file plays no part.
    const std::string eAcute = "\xc3\xa9", emSpace = "\xe2\x80\x83";

    // An empty problem does not imply mix35: the block with the twelve-digit exponent loads and
    // leaves mix at 100, and the one whose value is all > loads and gives 0.
    return {
        { "a base64 attribute of size -1 on the root", document (R"( base64:x="-1.AAAA")", mix), "", mix35 },
        { "a base64 attribute of 2 GB on the root", document (R"( base64:x="2147483647.AAAA")", mix), "", mix35 },
        { "a base64 attribute of 300 MB on a parameter", document ("", R"(<PARAM id="mix" value="35" base64:v="300000000.A"/>)"), "", mix35 },
        { "a base64 value", document ("", R"(<PARAM id="mix" base64:value="4.AAAA" value="35"/>)"), "", mix35 },
        { "a base64 attribute on an unknown child", document ("", R"(<EXTRA base64:b="2147483647.A"/>)" + mix), "", mix35 },
        { "60,000 > in an attribute", document ("", R"(<PARAM id="mix" value="35" note=")" + repeated (">", 60000) + R"("/>)"), "", mix35 },
        { "15,000 e-acute in an attribute", document ("", R"(<PARAM id="mix" value="35" note=")" + repeated (eAcute, 15000) + R"("/>)"), "", mix35 },
        { "60,000 > as the value", document ("", R"(<PARAM id="mix" value=")" + repeated (">", 60000) + R"("/>)"), "", { 0.0f, 0.0f, 20000.0f, 20.0f, 0.0f, 1.0f } },
        { "5,000 attributes on the root", document (repeated (" a=\"\"", 5000), mix), "", mix35 },
        { "an exponent of twelve digits", document ("", R"(<PARAM id="mix" value="-3e555555555555"/>)"), "", defaults },
        { "an exponent of many zeros", document ("", R"(<PARAM id="mix" value="35e00000000000000000000"/>)"), "", mix35 },
        { "a parameter given twice: the first counts", document ("", mix + R"(<PARAM id="mix" value="70"/>)"), "", mix35 },
        { "a parameter under another element name", document ("", R"(<PARAMETER id="mix" value="70"/>)"), "", defaults },
        { "an element name beyond ASCII", document ("", "<PARAM" + eAcute + R"( id="mix" value="70"/>)" + mix),
          "its XML has a character other than ASCII in its markup (U+00E9)", defaults },
        { "an attribute name beyond ASCII", document ("", R"(<PARAM id="mix" valu)" + eAcute + R"(="70"/>)" + mix),
          "its XML has a character other than ASCII in its markup (U+00E9)", defaults },
        { "white space beyond ASCII between attributes", document ("", R"(<PARAM id="mix")" + emSpace + R"(value="70"/>)"),
          "its XML has a character other than ASCII in its markup (U+2003)", defaults },
        { "white space beyond ASCII before the root", block (R"(<?xml version="1.0" encoding="UTF-8"?>)" + emSpace + "<PARAMETERS>" + mix + "</PARAMETERS>"),
          "its XML has a character other than ASCII in its markup (U+2003)", defaults },
    };
}
} // namespace delvox::test::state
