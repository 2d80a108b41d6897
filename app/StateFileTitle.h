#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace delvox
{
/** The window's title names the state file last loaded ("Delvox - Warm Tape") while the
    parameters hold its values, and goes back to the plain name as soon as one of them changes.
    The title bar centres its text under the Options button's edge: a longer name shows alone,
    shortened with an ellipsis where even that would reach under the button.
*/
class StateFileTitle : private juce::Timer
{
public:
    explicit StateFileTitle (juce::DocumentWindow& titled) : window (titled) {}

    /** Names the file in the title; the processor's values now are the file's. */
    void loaded (const juce::File& file, juce::AudioProcessor& processor);

    /** The plain title again (before the processor is replaced, too). */
    void forget();

private:
    void timerCallback() override;
    juce::String fittingTitle (const juce::String& name) const;

    juce::DocumentWindow& window;
    juce::String plainTitle;
    juce::AudioProcessor* processor = nullptr;
    std::vector<float> values;
};
} // namespace delvox
