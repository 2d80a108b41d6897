#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The four small controls: a pointer knob whose picture turns with the value. */
class MyLookAndFeelClass_ImageSlider : public juce::LookAndFeel_V4
{
public:
    MyLookAndFeelClass_ImageSlider();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

/** The drive dial: a numbered ring that turns under the index mark printed on the panel. */
class MyLookAndFeelClass_ImageSlider2 : public juce::LookAndFeel_V4
{
public:
    MyLookAndFeelClass_ImageSlider2();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
