#include "editor/KnobLookAndFeel.h"

#include <BinaryData.h>

namespace
{
// Both knobs are one picture turned about its centre; only the picture differs.
void drawTurnedPicture (juce::Graphics& g, const char* data, int dataSize, int x, int y, int width, int height,
                        float proportion, float startAngle, float endAngle)
{
    // Fetched on every paint so that all knobs share the decoded picture held by the cache.
    const auto picture = juce::ImageCache::getFromMemory (data, dataSize);
    const auto angle = startAngle + proportion * (endAngle - startAngle);

    // The inset keeps a turned picture's corners inside the slider; reduced() clamps to zero size.
    const auto target = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);

    // No save/restore: nothing is drawn after the picture, and the slider's paint restores the context.
    g.addTransform (juce::AffineTransform::rotation (angle, target.getCentreX(), target.getCentreY()));
    g.drawImage (picture, target, juce::RectanglePlacement::stretchToFit);
}
} // namespace

MyLookAndFeelClass_ImageSlider::MyLookAndFeelClass_ImageSlider()
{
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);
}

void MyLookAndFeelClass_ImageSlider::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                       float sliderPosProportional, float rotaryStartAngle,
                                                       float rotaryEndAngle, juce::Slider&)
{
    drawTurnedPicture (g, BinaryData::knob_png, BinaryData::knob_pngSize, x, y, width, height,
                       sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
}

MyLookAndFeelClass_ImageSlider2::MyLookAndFeelClass_ImageSlider2()
{
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);
}

void MyLookAndFeelClass_ImageSlider2::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                        float sliderPosProportional, float rotaryStartAngle,
                                                        float rotaryEndAngle, juce::Slider&)
{
    drawTurnedPicture (g, BinaryData::delvo_knob_png, BinaryData::delvo_knob_pngSize, x, y, width, height,
                       sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
}
