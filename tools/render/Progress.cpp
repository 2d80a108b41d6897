/*
 * Draws a progress bar on one line of stderr by returning to the line's start and writing over it.
 * shownPercent is -1 while no bar stands on the line, which is how clear() and finish() know
 * whether there is anything to do.
 */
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

void ProgressBar::show (double fraction, const juce::String& label)
{
    const auto percent = juce::roundToInt (fraction * 100.0);
    // Rendering reports every block; this keeps most of those calls from writing.
    if (percent == shownPercent && label == shownLabel)
        return;

    // Spaces wipe what is left of a longer label.
    const auto wipe = juce::jmax (0, shownLabel.length() - label.length());
    shownPercent = percent;
    shownLabel = label;
    // Integer division rounds down: 37 percent of 40 gives 14 marks and 26 dots.
    const auto filled = percent * width / 100;
    std::fprintf (stderr, "\r[%s%s] %3d%%%s%s", juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString (".", width - filled).toRawUTF8(), percent,
                  label.isEmpty() ? "" : ("  " + label).toRawUTF8(), juce::String::repeatedString (" ", wipe).toRawUTF8());
    std::fflush (stderr);
}

void ProgressBar::clear()
{
    if (shownPercent < 0)
        return;

    // The two spaces before a label count as well. The 7 below covers the brackets, the space,
    // three digits and the percent sign.
    const auto labelWidth = shownLabel.isEmpty() ? 0 : shownLabel.length() + 2;
    std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", width + 7 + labelWidth).toRawUTF8());
    shownPercent = -1;
    shownLabel.clear();
}

void ProgressBar::finish()
{
    if (shownPercent >= 0)
        std::fprintf (stderr, "\n");
}
} // namespace delvox::render
