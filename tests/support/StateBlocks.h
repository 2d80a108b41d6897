/*
 * Assembles saved-state blocks as byte strings; withMagic() and withLength() then overwrite the
 * header of a finished block, at bytes 0 to 3 and 4 to 7.
 */
#pragma once

#include <cstdint>
#include <string>

// Builders for saved-state blocks: magic number, length, XML text, final zero.
namespace delvox::test::state
{
inline std::string le32 (std::uint32_t v)
{
    // Low byte first: 0x21324356 becomes 56 43 32 21.
    return { (char) (v & 0xff), (char) ((v >> 8) & 0xff), (char) ((v >> 16) & 0xff), (char) ((v >> 24) & 0xff) };
}

inline std::string block (const std::string& text)
{
    // The length counts the text without the final zero.
    return le32 (0x21324356u) + le32 ((std::uint32_t) text.size()) + text + std::string (1, '\0');
}

inline std::string xmlDocument (const std::string& root, const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

inline std::string withMagic (std::string data, std::uint32_t magic) { return data.replace (0, 4, le32 (magic)); }
inline std::string withLength (std::string data, int length) { return data.replace (4, 4, le32 ((std::uint32_t) length)); }
} // namespace delvox::test::state
