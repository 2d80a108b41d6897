#include "editor/ValueReadout.h"

#include "core/ParameterIds.h"

juce::String valueReadoutText (const juce::String& parameterId, double value)
{
    if (const auto* parameter = findParameterDefinition (parameterId.toStdString()))
        return parameter->text (value);

    return ParameterText::fixed (value, 2);
}

ValueReadout::ValueReadout()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setAllowedPlacement (above | below | right | left);
    setColour (backgroundColourId, juce::Colour (0xe01a1a1a));
    setColour (outlineColourId, juce::Colour (0xffc9b48a));
}

ValueReadout::~ValueReadout()
{
    for (auto& f : followed)
    {
        f.knob->removeMouseListener (this);
        f.knob->removeListener (this);
    }
}

void ValueReadout::follow (juce::Slider& knob, const juce::String& parameterId)
{
    // The bubble's side is chosen for the widest text, so it does not move while the value does.
    juce::String widest;
    for (int step = 0; step <= 200; ++step)
        if (const auto t = valueReadoutText (parameterId, knob.proportionOfLengthToValue (step / 200.0));
            font.getStringWidthFloat (t) > font.getStringWidthFloat (widest))
            widest = t;

    followed.push_back ({ &knob, parameterId, widest });
    knob.addMouseListener (this, false);
    knob.addListener (this);
}

void ValueReadout::keepClearOf (std::vector<juce::Rectangle<int>> areas)
{
    clearAreas = std::move (areas);
}

const ValueReadout::Followed* ValueReadout::find (const juce::Component* component) const
{
    for (auto& f : followed)
        if (f.knob == component)
            return &f;
    return nullptr;
}

void ValueReadout::mouseEnter (const juce::MouseEvent& e)
{
    if (auto* f = find (e.eventComponent); f != nullptr && ! e.mods.isAnyMouseButtonDown())
    {
        if (target != f->knob)
            hide();
        target = f->knob;
        if (! isVisible())
            startTimer (hoverDelayMilliseconds);
    }
}

void ValueReadout::mouseMove (const juce::MouseEvent& e)
{
    mouseEnter (e);
}

void ValueReadout::mouseExit (const juce::MouseEvent& e)
{
    // A knob being dragged keeps the mouse; the bubble stays until the button goes up.
    if (find (e.eventComponent) != nullptr && ! e.mods.isAnyMouseButtonDown())
        hide();
}

void ValueReadout::mouseDown (const juce::MouseEvent& e)
{
    if (auto* f = find (e.eventComponent))
    {
        mouseHeld = true;
        show (*f->knob);
    }
}

void ValueReadout::mouseUp (const juce::MouseEvent& e)
{
    mouseHeld = false;
    if (auto* f = find (e.eventComponent); f != nullptr && ! f->knob->isMouseOver())
        hide();
}

void ValueReadout::timerCallback()
{
    stopTimer();
    if (hideWhenTimerFires)
        hide();
    else if (target != nullptr)
        show (*target);
}

void ValueReadout::sliderValueChanged (juce::Slider* slider)
{
    if (slider == target && isVisible())
        show (*slider);
}

void ValueReadout::sliderDragEnded (juce::Slider* slider)
{
    // A change without a held mouse button (the keys make each a drag of its own, as the wheel
    // does): shown for a moment. The knob's own mouse-up comes before this one's.
    if (mouseHeld || find (slider) == nullptr)
        return;

    show (*slider);
    hideWhenTimerFires = true;
    startTimer (keyChangeShowMilliseconds);
}

void ValueReadout::show (juce::Slider& knob)
{
    stopTimer();
    hideWhenTimerFires = false;
    target = &knob;
    const auto& f = *find (&knob);
    text = valueReadoutText (f.parameterId, knob.getValue());
    setVisible (true);
    toFront (false);
    place (f);
    repaint();
}

void ValueReadout::place (const Followed& f)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
    {
        setPosition (f.knob);
        return;
    }

    // Points at the knob's picture (its slider area less the 10-pixel inset), also for the knobs
    // whose slider areas reach over the parent's edges.
    const auto bounds = parent->getLocalBounds();
    const auto area = parent->getLocalArea (f.knob, f.knob->getLocalBounds().reduced (10)).getIntersection (bounds);
    const auto fitsAt = [&] (int side)
    {
        setAllowedPlacement (side);
        setPosition (area, 2, 8);
        if (! bounds.contains (getBounds()))
            return false;
        for (const auto& clear : clearAreas)
            if (getBounds().intersects (clear))
                return false;
        return true;
    };

    const auto shown = text;
    text = f.widestText;
    auto side = 0;
    for (const auto candidate : { above, below, right, left })
        if (fitsAt (candidate))
        {
            side = candidate;
            break;
        }
    text = shown;

    // Where no side is clear, the side with the most room, kept inside.
    setAllowedPlacement (side != 0 ? side : above | below | right | left);
    setPosition (area, 2, 8);
    setBounds (getBounds().constrainedWithin (bounds));
}

void ValueReadout::hide()
{
    stopTimer();
    hideWhenTimerFires = false;
    setVisible (false);
}

void ValueReadout::getContentSize (int& width, int& height)
{
    width = juce::roundToInt (font.getStringWidthFloat (text)) + 14;
    height = juce::roundToInt (font.getHeight()) + 6;
}

void ValueReadout::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (juce::Colour (0xfff2e6c9));
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
}
