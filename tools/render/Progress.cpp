#include "tools/render/Progress.h"

#include <cstdio>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace delvox::render
{
bool stderrIsTerminal()
{
#if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
#else
    return isatty (fileno (stderr)) != 0;
#endif
}

void ProgressBar::show (double fraction)
{
    const auto percent = juce::roundToInt (fraction * 100.0);
    if (percent == shownPercent)
        return;

    shownPercent = percent;
    const auto filled = percent * width / 100;
    std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString (".", width - filled).toRawUTF8(), percent);
    std::fflush (stderr);
}

void ProgressBar::clear()
{
    if (shownPercent < 0)
        return;

    std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", width + 7).toRawUTF8());
    shownPercent = -1;
}

void ProgressBar::finish()
{
    if (shownPercent >= 0)
        std::fprintf (stderr, "\n");
}
} // namespace delvox::render
