#pragma once

#include <cstdint>
#include <string>

// The output level the user set by hand in the editor, which the editor sends the plug-in through
// the plug-in's optional "editor" port (an atom sequence): with the link on, it applies until the
// drive or the link moves, as in the other formats. One event type, whose body is either this
// record (the drive it was set for and the output level) or empty (none: the link's law applies). Plain C++: the tests' hosts, which have no JUCE, read it too.
namespace delvox::lv2
{
struct OutputByHand
{
    float drive;    // "PRE-GAIN" when the user set the output
    float outputDb; // the "POST-GAIN" value the user set
};

// The event's atom type, from the stereo plug-in's URI (the same for both variants).
inline std::string outputByHandUri (const std::string& stereoUri) { return stereoUri + "#OutputByHand"; }
} // namespace delvox::lv2
