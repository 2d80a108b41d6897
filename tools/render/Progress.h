#pragma once

#include <juce_core/juce_core.h>

namespace delvox::render
{
bool stderrIsTerminal();

// A bar on stderr that redraws only when the whole percentage or the label after it changes.
class ProgressBar
{
public:
    void show (double fraction, const juce::String& label = {});

    // Wipes the bar so that a message can take its line; the next show() draws it again.
    void clear();

    void finish();

private:
    static constexpr int width = 40;
    int shownPercent = -1;
    juce::String shownLabel;
};
} // namespace delvox::render
