#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace delvox
{
/** Writes what the application's windows show, for the end-to-end tests that drive it: each
    window on the screen and the visible components in it, one a line: their bounds in the window
    in screen pixels (x y width height), their name (or type) and what they say (a label's or button's text, a control's accessible name and value,
    a file list's folder and files, the notice bar's sentence, a menu item's words), and the window's title bar height.
    The file is written again, whole, whenever that changes. Made only when the environment
    variable DELVOX_WINDOW_REPORT names the file.
*/
class WindowReport : private juce::Timer
{
public:
    explicit WindowReport (const juce::File& file);
    ~WindowReport() override;

    /** The report's text for what shows now. */
    static juce::String describeWindows();

private:
    void timerCallback() override;

    juce::File file;
    juce::String lastText;
};
} // namespace delvox
