#include "editor/KnobLookAndFeel.h"

#include <BinaryData.h>

TurnedPictureKnob::TurnedPictureKnob (const char* pictureData, int pictureSize)
    : data (pictureData),
      size (pictureSize)
{
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);
}

void TurnedPictureKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider&)
{
    // Fetched on every paint so that all knobs share the decoded picture held by the cache.
    const auto picture = juce::ImageCache::getFromMemory (data, size);
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // The inset keeps a turned picture's corners inside the slider; reduced() clamps to zero size.
    const auto target = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);

    // No save/restore: nothing is drawn after the picture, and the slider's paint restores the context.
    g.addTransform (juce::AffineTransform::rotation (angle, target.getCentreX(), target.getCentreY()));
    g.drawImage (picture, target, juce::RectanglePlacement::stretchToFit);
}

MyLookAndFeelClass_ImageSlider::MyLookAndFeelClass_ImageSlider()
    : TurnedPictureKnob (BinaryData::knob_png, BinaryData::knob_pngSize)
{
}

MyLookAndFeelClass_ImageSlider2::MyLookAndFeelClass_ImageSlider2()
    : TurnedPictureKnob (BinaryData::delvo_knob_png, BinaryData::delvo_knob_pngSize)
{
}
