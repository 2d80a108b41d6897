#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Keyboard control of the editor's knobs and link switch. Tab and Shift+Tab move between them in
    the order they are added; on a knob the arrow keys move it by a fine step (one step of its
    parameter, or 1 % of its travel where the range is skewed), Page Up and Page Down by ten fine
    steps, Home and End to its ends, Delete and Backspace back to its default; Space (and Return)
    switch the link as a click does. Each change is one gesture for the host, made as a drag of
    the knob. The controls also get their names and value texts for accessibility ("Delvo", "5.5").
*/
class KnobKeys : private juce::KeyListener
{
public:
    KnobKeys() = default;
    ~KnobKeys() override;

    /** A knob named name whose values read as valueText gives them. Must outlive this. */
    void addKnob (juce::Slider& knob, const juce::String& name, std::function<juce::String (double)> valueText);

    /** The link switch, named name. Must outlive this. */
    void addSwitch (juce::Button& button, const juce::String& name);

    /** Handles a key as if it were pressed on the control; false when the key does nothing there. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* control) override;

    /** The value a key takes the knob to (the current one where the key means nothing to it). */
    static double valueAfterKey (juce::Slider& knob, const juce::KeyPress& key);

private:
    std::vector<juce::Component*> controls;

    JUCE_DECLARE_NON_COPYABLE (KnobKeys)
};

/** A ring around the control that has the keyboard focus, drawn over the panel and fitted to the
    artwork: around a knob's picture, around the link switch's plate. Takes no mouse clicks. Shows
    only while one of the followed controls has the focus.
*/
class FocusMark : public juce::Component,
                  private juce::FocusChangeListener
{
public:
    FocusMark();
    ~FocusMark() override;

    /** Follows a control; the ring is a circle inset by inset from its bounds. */
    void follow (juce::Component& control, float inset);

    /** Draws the ring around this control if it is one of those followed, else hides it. */
    void markFocusOf (juce::Component* focused);

    /** The control the ring is drawn around, or null. */
    juce::Component* getMarked() const noexcept { return isVisible() ? marked : nullptr; }

    void paint (juce::Graphics& g) override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    struct Followed
    {
        juce::Component* control;
        float inset;
    };

    std::vector<Followed> followed;
    juce::Component* marked = nullptr;
    float markedInset = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (FocusMark)
};
