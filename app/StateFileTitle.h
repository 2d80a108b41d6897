#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace delvox
{
/** The window's title names the state file last loaded ("Delvox - Warm Tape") while the
    parameters hold its values, and goes back to the plain name as soon as one of them changes.
*/
class StateFileTitle : private juce::Timer
{
public:
    explicit StateFileTitle (juce::Component& titled) : window (titled) {}

    /** Names the file in the title; the processor's values now are the file's. */
    void loaded (const juce::File& file, juce::AudioProcessor& processor);

    /** The plain title again (before the processor is replaced, too). */
    void forget();

private:
    void timerCallback() override;

    juce::Component& window;
    juce::String plainTitle;
    juce::AudioProcessor* processor = nullptr;
    std::vector<float> values;
};
} // namespace delvox
