#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary control drawn as one picture, inset 10 px in the knob area, turned about its centre
    to the control's angle: no pointer, arc or text of its own. The picture is an embedded PNG,
    fetched through JUCE's image cache on every paint, so all controls share its decoded form. */
class TurnedPictureKnob : public juce::LookAndFeel_V4
{
public:
    TurnedPictureKnob (const char* pictureData, int pictureSize);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    const char* data;
    int size;
};

/** The four small controls: a pointer knob whose picture turns with the value. */
class MyLookAndFeelClass_ImageSlider : public TurnedPictureKnob
{
public:
    MyLookAndFeelClass_ImageSlider();
};

/** The drive dial: a numbered ring that turns under the index mark printed on the panel. */
class MyLookAndFeelClass_ImageSlider2 : public TurnedPictureKnob
{
public:
    MyLookAndFeelClass_ImageSlider2();
};
