/*
 * Lets the keyboard operate sliders and buttons, and draws a ring around the control that has the
 * focus. Registering a control makes KnobKeys its key listener; a key press on a knob is first
 * turned into a legal target value, then set as a short drag. FocusMark works apart from this,
 * from the desktop's focus changes and its own list of controls. Both keep plain pointers to the
 * controls, so these must outlive their use here.
 */
#include "editor/KnobKeys.h"

#include <cmath>

namespace
{
constexpr int coarseSteps = 10;

bool isOneOf (const juce::KeyPress& key, std::initializer_list<int> codes)
{
    for (auto code : codes)
        if (key.isKeyCode (code))
            return true;
    return false;
}

// A value as the knob takes it: inside its range, on its grid.
double legal (const juce::Slider& knob, double value)
{
    // The grid counts from the minimum, not from zero. The clamp comes last because rounding can
    // pass the maximum: with 0 to 1 in steps of 0.35, 1.0 rounds to 1.05 and is brought back to
    // 1.0.
    const auto low = knob.getMinimum(), high = knob.getMaximum(), interval = knob.getInterval();
    if (interval > 0.0)
        value = low + interval * std::round ((value - low) / interval);
    return juce::jlimit (low, high, value);
}

// The knob's value moved by steps fine steps, and by one step of its grid at least.
double stepped (juce::Slider& knob, int steps)
{
    const auto now = knob.getValue();
    if (knob.getSkewFactor() == 1.0 && knob.getInterval() > 0.0)
        return legal (knob, now + steps * knob.getInterval());

    // A skewed or stepless knob moves by 1 % of its travel per step, so a coarse step is 10 %.
    const auto proportion = juce::jlimit (0.0, 1.0, knob.valueToProportionOfLength (now) + steps * 0.01);
    const auto target = legal (knob, knob.proportionOfLengthToValue (proportion));
    // Where 1 % of the travel is less than half an interval, rounding would leave the knob stuck:
    // on a grid of 1, 20.3 goes back to 20, so the result is 21 instead.
    return target != now ? target : legal (knob, now + (steps > 0 ? 1.0 : -1.0) * knob.getInterval());
}

} // namespace

KnobKeys::~KnobKeys()
{
    // Each registered control must still exist here.
    for (auto* control : controls)
        control->removeKeyListener (this);
}

void KnobKeys::addKnob (juce::Slider& knob, const juce::String& name, std::function<juce::String (double)> valueText)
{
    knob.setTitle (name);
    knob.textFromValueFunction = std::move (valueText);
    knob.setWantsKeyboardFocus (true);
    // Read before the control is added, so the order starts at 1; JUCE takes 0 as no explicit
    // order.
    knob.setExplicitFocusOrder ((int) controls.size() + 1);
    knob.addKeyListener (this);
    controls.push_back (&knob);
}

void KnobKeys::addSwitch (juce::Button& button, const juce::String& name)
{
    button.setTitle (name);
    button.setWantsKeyboardFocus (true);
    button.setExplicitFocusOrder ((int) controls.size() + 1);
    button.addKeyListener (this);
    controls.push_back (&button);
}

// Only computes the value; keyPressed sets it.
double KnobKeys::valueAfterKey (juce::Slider& knob, const juce::KeyPress& key)
{
    using K = juce::KeyPress;
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return knob.getValue();

    double target = knob.getValue();
    if (isOneOf (key, { K::upKey, K::rightKey }))
        target = stepped (knob, 1);
    else if (isOneOf (key, { K::downKey, K::leftKey }))
        target = stepped (knob, -1);
    else if (key.isKeyCode (K::pageUpKey))
        target = stepped (knob, coarseSteps);
    else if (key.isKeyCode (K::pageDownKey))
        target = stepped (knob, -coarseSteps);
    else if (key.isKeyCode (K::homeKey))
        target = knob.getMinimum();
    else if (key.isKeyCode (K::endKey))
        target = knob.getMaximum();
    else if (isOneOf (key, { K::deleteKey, K::backspaceKey }) && knob.isDoubleClickReturnEnabled())
        target = knob.getDoubleClickReturnValue();

    return legal (knob, target);
}

bool KnobKeys::keyPressed (const juce::KeyPress& key, juce::Component* control)
{
    if (auto* button = dynamic_cast<juce::Button*> (control))
    {
        if (! key.isKeyCode (juce::KeyPress::spaceKey) && ! key.isKeyCode (juce::KeyPress::returnKey))
            return false;
        // As a click: the switch's own handlers tell it from a change the host makes.
        button->triggerClick();
        return true;
    }

    auto* knob = dynamic_cast<juce::Slider*> (control);
    if (knob == nullptr)
        return false;

    using K = juce::KeyPress;
    if (! isOneOf (key, { K::upKey, K::downKey, K::leftKey, K::rightKey, K::pageUpKey, K::pageDownKey, K::homeKey,
                          K::endKey, K::deleteKey, K::backspaceKey }))
        return false;

    // Held as a drag while it changes: one gesture for the host, and the change counts as the user's.
    if (const auto target = valueAfterKey (*knob, key); target != knob->getValue())
    {
        const juce::Slider::ScopedDragNotification drag (*knob);
        // Synchronous, so that listeners hear the change before the drag ends with this scope.
        knob->setValue (target, juce::sendNotificationSync);
    }
    // The key counts as used even when the value stays, as at the end of the range.
    return true;
}

FocusMark::FocusMark()
{
    // The mark covers its whole parent, so clicks must pass through it.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAlwaysOnTop (true);
    setVisible (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusMark::~FocusMark()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusMark::follow (juce::Component& control, float inset)
{
    followed.push_back ({ &control, inset });
}

void FocusMark::globalFocusChanged (juce::Component* focused)
{
    markFocusOf (focused);
}

void FocusMark::markFocusOf (juce::Component* focused)
{
    // Focus on a control that is not followed, or on none, leaves this null and hides the mark.
    marked = nullptr;
    for (const auto& f : followed)
        if (f.control == focused)
        {
            marked = f.control;
            markedInset = f.inset;
        }

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
    setVisible (marked != nullptr);
    repaint();
}

void FocusMark::paint (juce::Graphics& g)
{
    if (marked == nullptr)
        return;

    // A light ring with a dark edge, seen on the dark panel and on the knobs' bright rims alike.
    const auto ring = getLocalArea (marked->getParentComponent(), marked->getBounds()).toFloat().reduced (markedInset);
    // The dark line covers 0.75 to 2.25 outside the ring and the light one reaches 1 outside, so
    // drawn second it overlaps the dark edge without a gap.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (ring.expanded (1.5f), 1.5f);
    g.setColour (juce::Colour (0xfff2d48a));
    g.drawEllipse (ring, 2.0f);
}
