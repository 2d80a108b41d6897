#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PluginProcessor.h"
#include "editor/EditorZoom.h"
#include "editor/KnobKeys.h"
#include "editor/KnobLookAndFeel.h"
#include "editor/SiteLink.h"
#include "editor/ValueReadout.h"

class OrvanelDemoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Slider::Listener,
                                        private juce::Button::Listener
{
public:
    explicit OrvanelDemoAudioProcessorEditor (OrvanelDemoAudioProcessor& p);
    ~OrvanelDemoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // With the link on, moves the output control, and so "POST-GAIN", to the link law's value for
    // the current drive, and tells the processor which drive that value is for.
    void applyLinkToOutput();

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    // The host's scale factor; the user's zoom applies on top of it.
    void setScaleFactor (float newScale) override;

    EditorZoom& getZoom() noexcept { return *zoom; }
    KnobKeys& getKnobKeys() noexcept { return knobKeys; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    bool isUsersChange (const juce::Slider& knob) const noexcept;

    // Told of a switch of the link before its attachment is: a click by the user has not reached
    // "link" yet, a change from the host has.
    void buttonClicked (juce::Button* button) override;
    void linkSwitched();

    // A drive change that is not the user's: the output control shows the law's value while
    // "POST-GAIN" stays as it is, so the host records nothing; the processor applies the law.
    void showLinkOnOutput();

    // Tab order, keys, focus mark and accessible names of the knobs and the link switch.
    void setUpKeyboard();

    OrvanelDemoAudioProcessor& audioProcessor;
    juce::RangedAudioParameter& outputParameter;
    juce::RangedAudioParameter& linkParameter;

    // The processor's own copy of the drive, as it reads it.
    const std::atomic<float>& driveValue;

    // In the application every change comes from the user; in a host, only what happens while a
    // knob is held is the user's, and the rest (automation, the host's own controls) is the host's.
    const bool everyChangeIsTheUsers;
    juce::Slider* heldKnob = nullptr;
    bool linkClickedByUser = false;

    // While the drive is dragged with the link on, the output's moves form one gesture.
    bool outputGestureOpen = false;

    juce::ImageComponent background;

    // Declared before the sliders that draw with them, so they outlive the sliders.
    MyLookAndFeelClass_ImageSlider knobLookAndFeel;
    MyLookAndFeelClass_ImageSlider2 dialLookAndFeel;

    juce::Slider preGainSlider, postGainSlider, hiCutSlider, lowCutSlider, mixSlider;
    juce::ImageButton linkButton;

    // Declared after the controls, so they detach before the controls go.
    std::unique_ptr<ButtonAttachment> linkAttachment;
    std::unique_ptr<SliderAttachment> preGainAttachment, postGainAttachment, hiCutAttachment,
        lowCutAttachment, mixAttachment;

    SiteLink bottomSiteLink, topSiteLink;

    // After the knobs it follows, so it goes first.
    ValueReadout valueReadout;

    // Made once the editor has its size.
    std::unique_ptr<EditorZoom> zoom;

    // After the controls they handle, so they go first.
    KnobKeys knobKeys;
    FocusMark focusMark;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelDemoAudioProcessorEditor)
};
