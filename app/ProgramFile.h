#pragma once

#include <juce_core/juce_core.h>

namespace delvox
{
/** The program's own file, as the system knows it. JUCE's currentExecutableFile is built from
    argv[0] on Linux, which names no folder when the program was started through PATH.
*/
inline juce::File programFile()
{
#if JUCE_LINUX || JUCE_BSD
    if (const juce::File self ("/proc/self/exe"); self.isSymbolicLink())
        if (const auto target = self.getLinkedTarget(); target.existsAsFile())
            return target;
#endif
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
} // namespace delvox
