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
      driveParameter (*p.apvts.getParameter (ParameterIds::preGain)),
      outputParameter (*p.apvts.getParameter (ParameterIds::postGain)),
      linkParameter (*p.apvts.getParameter (ParameterIds::link)),
      bottomSiteLink ({}, homePage), // no text: the strips are invisible click areas
      topSiteLink ({}, homePage)
{
    setSize (286, 516);

    // Each knob, its attachment and the parameter it shows; the read-outs follow the same rows.
    const struct
    {
        juce::Slider& knob;
        std::unique_ptr<SliderAttachment>& attachment;
        const char* parameterId;
    } knobs[] = {
        { preGainSlider, preGainAttachment, ParameterIds::preGain },
        { postGainSlider, postGainAttachment, ParameterIds::postGain },
        { hiCutSlider, hiCutAttachment, ParameterIds::hiCut },
        { lowCutSlider, lowCutAttachment, ParameterIds::lowCut },
        { mixSlider, mixAttachment, ParameterIds::mix },
    };

    background.setImage (embeddedImage (BinaryData::background_png, BinaryData::background_pngSize),
                         juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (background);

    preGainSlider.setLookAndFeel (&dialLookAndFeel);
    for (auto* slider : { &postGainSlider, &hiCutSlider, &lowCutSlider, &mixSlider })
        slider->setLookAndFeel (&knobLookAndFeel);

    linkButton.onClick = [this]
    { linkSwitched(); };

    // The dial turns 30 degrees per unit of drive, so the numeral under the index mark is the drive.
    preGainSlider.setRotaryParameters (0.0f, 11.0f * juce::MathConstants<float>::pi / 6.0f, true);

    for (const auto& k : knobs)
        k.knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // Listening before the attachments, so told of a change after they have written it: the
    // drive the processor reads is then known, and a "POST-GAIN" write precedes its notice.
    postGainSlider.addListener (this);
    preGainSlider.addListener (this);

    auto& apvts = audioProcessor.apvts;
    for (const auto& k : knobs)
    {
        k.knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k.attachment = std::make_unique<SliderAttachment> (apvts, k.parameterId, k.knob);
        addAndMakeVisible (k.knob);
    }

    addAndMakeVisible (linkButton);
    linkAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::link, linkButton);
    linkButton.addListener (this);
    showAppliedOutput();

    const auto linkOn = embeddedImage (BinaryData::link_on_png, BinaryData::link_on_pngSize);
    const auto linkOff = embeddedImage (BinaryData::link_off_png, BinaryData::link_off_pngSize);
    linkButton.setImages (false, true, true,
                          linkOff, 1.0f, juce::Colours::transparentBlack,
                          {}, 1.0f, juce::Colours::transparentBlack,
                          linkOn, 1.0f, juce::Colours::transparentBlack,
                          0.0f);
    linkButton.setClickingTogglesState (true);

    addAndMakeVisible (bottomSiteLink);
    addAndMakeVisible (topSiteLink);

    bottomSiteLink.setWantsKeyboardFocus (false);
    topSiteLink.setWantsKeyboardFocus (false);

    for (const auto& k : knobs)
        valueReadout.follow (k.knob, k.parameterId);
    addChildComponent (valueReadout);

    setUpKeyboard();

    zoom = std::make_unique<EditorZoom> (*this, background);
    zoom->openMenuFrom (bottomSiteLink);
    zoom->openMenuFrom (topSiteLink);

    audioProcessor.editorOpen = true;
    startTimerHz (10);
}

OrvanelDemoAudioProcessorEditor::~OrvanelDemoAudioProcessorEditor()
{
    audioProcessor.editorOpen = false;
    linkButton.removeListener (this);

    if (outputGestureOpen)
        outputParameter.endChangeGesture();
}

void OrvanelDemoAudioProcessorEditor::setUpKeyboard()
{
    // In the panel's reading order, and the focus ring's inset from each control's bounds, which
    // puts it just outside the knob's picture (the dial's rim, the small knobs' pointer tips) or
    // the switch's plate.
    const struct
    {
        juce::Slider& knob;
        const char* parameterId;
        float ringInset;
    } knobs[] = {
        { lowCutSlider, ParameterIds::lowCut, 15.0f },
        { hiCutSlider, ParameterIds::hiCut, 15.0f },
        { preGainSlider, ParameterIds::preGain, 8.0f },
        { mixSlider, ParameterIds::mix, 15.0f },
        { postGainSlider, ParameterIds::postGain, 15.0f },
    };

    for (const auto& k : knobs)
    {
        if (&k.knob == &postGainSlider)
        {
            knobKeys.addSwitch (linkButton, findParameterDefinition (ParameterIds::link)->name);
            focusMark.follow (linkButton, 3.0f);
        }
        const juce::String id (k.parameterId);
        knobKeys.addKnob (k.knob, findParameterDefinition (k.parameterId)->name, [id] (double v)
                          { return valueReadoutText (id, v); });
        focusMark.follow (k.knob, k.ringInset);
    }
    addChildComponent (focusMark);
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

    // What the artwork writes on the panel (name plate, subtitle, the knobs' labels, the dial's
    // index mark and plate, the logo), where the 286 x 516 panel shows it, and the link switch.
    valueReadout.keepClearOf ({ { 75, 10, 136, 38 },
                                { 85, 58, 118, 29 },
                                { 19, 149, 49, 11 },
                                { 225, 149, 36, 11 },
                                { 137, 138, 12, 11 },
                                { 108, 322, 70, 28 },
                                { 33, 448, 20, 11 },
                                { 177, 439, 87, 20 },
                                { 95, 482, 108, 23 },
                                linkButton.getBounds() });
}

void OrvanelDemoAudioProcessorEditor::setScaleFactor (float newScale)
{
    zoom->setHostScale (newScale);
}

float OrvanelDemoAudioProcessorEditor::valueOf (const juce::RangedAudioParameter& parameter)
{
    // The value the processor reads, from the parameter object itself: JUCE tells the controls of a
    // change before the parameter state has updated the raw values, and a control may still show a
    // value that the host has since moved.
    return parameter.convertFrom0to1 (parameter.getValue());
}

float OrvanelDemoAudioProcessorEditor::lawOnOutputGrid (float drive) const
{
    return outputParameter.convertFrom0to1 (outputParameter.convertTo0to1 (linkedPostGainDb (drive)));
}

void OrvanelDemoAudioProcessorEditor::applyLinkToOutput()
{
    if (! isLinkOn (linkParameter.getValue()))
        return;

    const auto drive = valueOf (driveParameter);
    const auto lawOnGrid = lawOnOutputGrid (drive);
    const auto target = outputParameter.convertTo0to1 (lawOnGrid);
    if (outputParameter.getValue() != target)
    {
        const bool ownGesture = ! outputGestureOpen;
        if (ownGesture)
            outputParameter.beginChangeGesture();

        outputParameter.setValueNotifyingHost (target);

        if (ownGesture)
            outputParameter.endChangeGesture();
    }

    audioProcessor.linkRule.userWroteOutput (drive, valueOf (outputParameter), lawOnGrid, true);
    showAppliedOutput();
}

void OrvanelDemoAudioProcessorEditor::showAppliedOutput()
{
    const auto applied = audioProcessor.linkRule.appliedOutputDb (valueOf (driveParameter), valueOf (outputParameter),
                                                                  isLinkOn (linkParameter.getValue()));
    postGainSlider.setValue (applied, juce::dontSendNotification);
}

void OrvanelDemoAudioProcessorEditor::timerCallback()
{
    if (heldKnob == nullptr)
        showAppliedOutput();
}

void OrvanelDemoAudioProcessorEditor::buttonClicked (juce::Button*)
{
    linkClickedByUser = linkButton.getToggleState() != isLinkOn (linkParameter.getValue());
}

void OrvanelDemoAudioProcessorEditor::linkSwitched()
{
    if (linkClickedByUser)
        applyLinkToOutput();
    showAppliedOutput();

    linkClickedByUser = false;
}

bool OrvanelDemoAudioProcessorEditor::isUsersChange (const juce::Slider& knob) const noexcept
{
    return heldKnob == &knob;
}

void OrvanelDemoAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // Only the user's own gestures write "POST-GAIN" or record a hand-set output; anything else
    // (the host, a loaded state, the editor opening) only shows the output level applied.
    if (slider == &preGainSlider && isUsersChange (preGainSlider))
        applyLinkToOutput();
    else if (slider == &postGainSlider && isUsersChange (postGainSlider))
    {
        const auto drive = valueOf (driveParameter);
        audioProcessor.linkRule.userWroteOutput (drive, valueOf (outputParameter), lawOnOutputGrid (drive),
                                                 isLinkOn (linkParameter.getValue()));
    }
    else if (linkAttachment != nullptr)
        showAppliedOutput();

    audioProcessor.needsUpdate = true;
}

void OrvanelDemoAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    heldKnob = slider;

    if (slider == &preGainSlider && ! outputGestureOpen && isLinkOn (linkParameter.getValue()))
    {
        outputParameter.beginChangeGesture();
        outputGestureOpen = true;
    }
}

void OrvanelDemoAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    heldKnob = nullptr;

    if (slider == &preGainSlider && outputGestureOpen)
    {
        outputGestureOpen = false;
        outputParameter.endChangeGesture();
    }
}
