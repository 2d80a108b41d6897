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
    followed.push_back ({ &knob, parameterId });
    knob.addMouseListener (this, false);
    knob.addListener (this);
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
        show (*f->knob);
}

void ValueReadout::mouseUp (const juce::MouseEvent& e)
{
    if (auto* f = find (e.eventComponent); f != nullptr && ! f->knob->isMouseOver())
        hide();
}

void ValueReadout::timerCallback()
{
    stopTimer();
    if (target != nullptr)
        show (*target);
}

void ValueReadout::sliderValueChanged (juce::Slider* slider)
{
    if (slider == target && isVisible())
        show (*slider);
}

void ValueReadout::show (juce::Slider& knob)
{
    stopTimer();
    target = &knob;
    text = valueReadoutText (find (&knob)->parameterId, knob.getValue());
    setVisible (true);
    toFront (false);

    // Points at the knob's picture (its slider area less the 10-pixel inset) and stays inside
    // the editor, also beside the knobs whose slider areas reach over its edges.
    if (auto* parent = getParentComponent())
    {
        const auto area = parent->getLocalArea (&knob, knob.getLocalBounds().reduced (10));
        setPosition (area.getIntersection (parent->getLocalBounds()), 2, 8);
        setBounds (getBounds().constrainedWithin (parent->getLocalBounds()));
    }
    else
    {
        setPosition (&knob);
    }
    repaint();
}

void ValueReadout::hide()
{
    stopTimer();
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
