#include "editor/PluginEditor.h"

#include <BinaryData.h>

namespace
{
const juce::URL homePage { DELVOX_HOME_PAGE };

juce::Image embeddedImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

OrvanelDemoAudioProcessorEditor::OrvanelDemoAudioProcessorEditor (OrvanelDemoAudioProcessor& p)
    : AudioProcessorEditor (p),
      audioProcessor (p),
      outputParameter (*p.apvts.getParameter (ParameterIds::postGain)),
      linkParameter (*p.apvts.getParameter (ParameterIds::link)),
      bottomSiteLink ({}, homePage), // no text: the strips are invisible click areas
      topSiteLink ({}, homePage)
{
    setSize (286, 516);

    background.setImage (embeddedImage (BinaryData::background_png, BinaryData::background_pngSize),
                         juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (background);

    preGainSlider.setLookAndFeel (&dialLookAndFeel);
    for (auto* slider : { &postGainSlider, &hiCutSlider, &lowCutSlider, &mixSlider })
        slider->setLookAndFeel (&knobLookAndFeel);

    linkButton.onClick = [this]
    { applyLinkToOutput(); };

    // The dial turns 30 degrees per unit of drive, so the numeral under the index mark is the drive.
    preGainSlider.setRotaryParameters (0.0f, 11.0f * juce::MathConstants<float>::pi / 6.0f, true);

    for (auto* slider : { &preGainSlider, &postGainSlider, &hiCutSlider, &lowCutSlider, &mixSlider })
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    auto& apvts = audioProcessor.apvts;
    const std::pair<juce::Slider*, std::unique_ptr<SliderAttachment>*> bindings[] = {
        { &preGainSlider, &preGainAttachment },
        { &postGainSlider, &postGainAttachment },
        { &hiCutSlider, &hiCutAttachment },
        { &lowCutSlider, &lowCutAttachment },
        { &mixSlider, &mixAttachment },
    };
    const char* ids[] = { ParameterIds::preGain, ParameterIds::postGain, ParameterIds::hiCut, ParameterIds::lowCut, ParameterIds::mix };
    for (size_t i = 0; i < std::size (bindings); ++i)
    {
        auto* slider = bindings[i].first;
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        *bindings[i].second = std::make_unique<SliderAttachment> (apvts, ids[i], *slider);
        addAndMakeVisible (*slider);
    }

    addAndMakeVisible (linkButton);
    // With "link" on this already turns the switch on and runs its click handler.
    linkAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::link, linkButton);

    const auto linkOn = embeddedImage (BinaryData::link_on_png, BinaryData::link_on_pngSize);
    const auto linkOff = embeddedImage (BinaryData::link_off_png, BinaryData::link_off_pngSize);
    linkButton.setImages (false, true, true,
                          linkOff, 1.0f, juce::Colours::transparentBlack,
                          {}, 1.0f, juce::Colours::transparentBlack,
                          linkOn, 1.0f, juce::Colours::transparentBlack,
                          0.0f);
    linkButton.setClickingTogglesState (true);

    postGainSlider.addListener (this);
    preGainSlider.addListener (this);

    addAndMakeVisible (bottomSiteLink);
    addAndMakeVisible (topSiteLink);

    bottomSiteLink.setWantsKeyboardFocus (false);
    topSiteLink.setWantsKeyboardFocus (false);
    linkButton.setWantsKeyboardFocus (false);

    const std::pair<juce::Slider*, const char*> readouts[] = {
        { &preGainSlider, ParameterIds::preGain },
        { &postGainSlider, ParameterIds::postGain },
        { &hiCutSlider, ParameterIds::hiCut },
        { &lowCutSlider, ParameterIds::lowCut },
        { &mixSlider, ParameterIds::mix },
    };
    for (auto [knob, id] : readouts)
        valueReadout.follow (*knob, id);
    addChildComponent (valueReadout);

    zoom = std::make_unique<EditorZoom> (*this, background);

    // While an editor exists it keeps "POST-GAIN" on the link law itself. Raised only now that the
    // link switch has put "POST-GAIN" there, so the sound does not move when the editor opens.
    audioProcessor.editorOpen = true;
}

OrvanelDemoAudioProcessorEditor::~OrvanelDemoAudioProcessorEditor()
{
    audioProcessor.editorOpen = false;

    if (outputGestureOpen)
        outputParameter.endChangeGesture();
}

void OrvanelDemoAudioProcessorEditor::paint (juce::Graphics&) {}

void OrvanelDemoAudioProcessorEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto cx = w / 2, cy = h / 2;

    background.setBounds (0, 0, w, h);
    preGainSlider.setBounds (cx - 90, cy - 115, 180, 180);
    postGainSlider.setBounds (cx + 50, cy + 94, 100, 100);
    hiCutSlider.setBounds (cx + 50, cy - 205, 100, 100);
    lowCutSlider.setBounds (cx - 150, cy - 205, 100, 100);
    mixSlider.setBounds (cx - 150, cy + 94, 100, 100);
    linkButton.setBounds (cx - 38, cy + 122, 76, 76);
    bottomSiteLink.setBounds (0, cy + 210, w, h - cy - 210);
    topSiteLink.setBounds (0, 0, w, 60);
}

void OrvanelDemoAudioProcessorEditor::setScaleFactor (float newScale)
{
    zoom->setHostScale (newScale);
}

void OrvanelDemoAudioProcessorEditor::applyLinkToOutput()
{
    // The parameter object, not its raw value: when a host switches the link on, JUCE tells this
    // switch before the parameter state has updated the raw value.
    if (! isLinkOn (linkParameter.getValue()))
        return;

    // Written to the parameter at once rather than through the control's asynchronous
    // notification, so that the processor never sees the new drive or an open editor with an
    // output the law has not reached yet. The output control follows through its attachment.
    const auto drive = static_cast<float> (preGainSlider.getValue());
    const auto target = outputParameter.convertTo0to1 (OrvanelDemoAudioProcessor::linkedPostGainDb (drive));
    if (outputParameter.getValue() == target)
        return;

    const bool ownGesture = ! outputGestureOpen;
    if (ownGesture)
        outputParameter.beginChangeGesture();

    outputParameter.setValueNotifyingHost (target);

    if (ownGesture)
        outputParameter.endChangeGesture();
}

void OrvanelDemoAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &preGainSlider)
        applyLinkToOutput();

    audioProcessor.needsUpdate = true;
}

void OrvanelDemoAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &preGainSlider && ! outputGestureOpen && isLinkOn (linkParameter.getValue()))
    {
        outputParameter.beginChangeGesture();
        outputGestureOpen = true;
    }
}

void OrvanelDemoAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (slider == &preGainSlider && outputGestureOpen)
    {
        outputGestureOpen = false;
        outputParameter.endChangeGesture();
    }
}
