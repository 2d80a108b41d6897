#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The text a knob's read-out shows for a parameter value, with its unit: the drive as 0.0 to
    11.0, the output as "-6.5 dB", the cutoffs as "850 Hz" or "12.0 kHz", the mix as "64 %".
*/
juce::String valueReadoutText (const juce::String& parameterId, double value);

/** A small bubble next to a knob that shows the knob's value while the knob is dragged, or once
    the mouse has rested on it for a moment; it goes when the mouse leaves the knob. A change made
    without the mouse (the keys, the wheel) shows it for a moment too. One bubble serves all the
    knobs it follows. It is added to the component the knobs live in and takes no mouse clicks, so
    everything under it keeps its behaviour. It sits on the first side of the knob (above, below,
    right, left) where it stays inside that component and, at the knob's widest text, covers none
    of the areas it is told to keep clear of (the panel's labels).
*/
class ValueReadout : public juce::BubbleComponent,
                     private juce::Slider::Listener,
                     private juce::Timer
{
public:
    ValueReadout();
    ~ValueReadout() override;

    /** Follows a knob that shows the parameter with this ID. The knob must outlive the read-out. */
    void follow (juce::Slider& knob, const juce::String& parameterId);

    /** Areas of the parent (labels, controls) the bubble does not cover. */
    void keepClearOf (std::vector<juce::Rectangle<int>> areas);

    /** The knob whose value is showing, or null. */
    juce::Slider* getShownKnob() const noexcept { return isVisible() ? target : nullptr; }
    const juce::String& getText() const noexcept { return text; }

    static constexpr int hoverDelayMilliseconds = 400;
    static constexpr int keyChangeShowMilliseconds = 1500;

    // Mouse events of the followed knobs.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Shows the hovered knob's value, or hides the one a key change showed; public so that tests
    // need not wait for the timer.
    void timerCallback() override;

private:
    struct Followed
    {
        juce::Slider* knob;
        juce::String parameterId;
        juce::String widestText;
    };

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics& g, int width, int height) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void place (const Followed& knob);

    const Followed* find (const juce::Component* component) const;
    void show (juce::Slider& knob);
    void hide();

    std::vector<Followed> followed;
    std::vector<juce::Rectangle<int>> clearAreas;
    juce::Slider* target = nullptr;
    bool mouseHeld = false, hideWhenTimerFires = false;
    juce::String text;
    juce::Font font { 14.0f, juce::Font::bold };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueReadout)
};
