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
      driveValue (*p.apvts.getRawParameterValue (ParameterIds::preGain)),
      everyChangeIsTheUsers (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone),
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
    // With "link" on this already turns the switch on and runs its click handler.
    linkAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::link, linkButton);
    linkButton.addListener (this);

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

    // While an editor exists it keeps "POST-GAIN" on the link law itself. Raised only now that the
    // link switch has put "POST-GAIN" there, so the sound does not move when the editor opens.
    audioProcessor.editorOpen = true;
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

    // Compared as the parameter holds it, snapped to its step: a value already on the law's step
    // is not written again, so opening the editor tells the host nothing.
    const auto drive = static_cast<float> (preGainSlider.getValue());
    const auto target = outputParameter.convertTo0to1 (linkedPostGainDb (drive));
    if (outputParameter.getValue() != target)
    {
        const bool ownGesture = ! outputGestureOpen;
        if (ownGesture)
            outputParameter.beginChangeGesture();

        outputParameter.setValueNotifyingHost (target);

        if (ownGesture)
            outputParameter.endChangeGesture();
    }

    // The control may still show a value that the host's drive gave it without writing it.
    postGainSlider.setValue (outputParameter.convertFrom0to1 (target), juce::dontSendNotification);
    audioProcessor.postGainSetForDrive (driveValue.load());
}

void OrvanelDemoAudioProcessorEditor::showLinkOnOutput()
{
    if (isLinkOn (linkParameter.getValue()))
        postGainSlider.setValue (linkedPostGainDb (static_cast<float> (preGainSlider.getValue())),
                                 juce::dontSendNotification);
}

void OrvanelDemoAudioProcessorEditor::buttonClicked (juce::Button*)
{
    linkClickedByUser = linkButton.getToggleState() != isLinkOn (linkParameter.getValue());
}

void OrvanelDemoAudioProcessorEditor::linkSwitched()
{
    // While the editor opens (before its attachment is in place) the link is coupled as by the user.
    if (linkClickedByUser || everyChangeIsTheUsers || linkAttachment == nullptr)
        applyLinkToOutput();
    else
        showLinkOnOutput();

    linkClickedByUser = false;
}

bool OrvanelDemoAudioProcessorEditor::isUsersChange (const juce::Slider& knob) const noexcept
{
    return everyChangeIsTheUsers || heldKnob == &knob;
}

void OrvanelDemoAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // The link switch's attachment, made after the knobs', couples the output as the editor opens.
    if (slider == &preGainSlider && linkAttachment != nullptr)
    {
        if (isUsersChange (preGainSlider))
            applyLinkToOutput();
        else
            showLinkOnOutput();
    }

    // A hand-set output holds for the drive it was set at.
    if (slider == &postGainSlider && isUsersChange (postGainSlider))
        audioProcessor.postGainSetForDrive (driveValue.load());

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
