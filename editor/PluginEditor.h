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
                                        private juce::Button::Listener,
                                        private juce::Timer
{
public:
    explicit OrvanelDemoAudioProcessorEditor (OrvanelDemoAudioProcessor& p);
    ~OrvanelDemoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // With the link on, moves "POST-GAIN" to the link law's value for the drive in use, on the
    // parameter's grid, as the user's gesture. The exact law applies then.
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

    // The output control shows the level applied (the link law's, or "POST-GAIN"), without writing.
    void showAppliedOutput();

    // The audio thread can clear the hand-set output between two of the editor's notices (a
    // host's drive moved away and back); the output control catches up here.
    void timerCallback() override;

    float lawOnOutputGrid (float drive) const;
    static float valueOf (const juce::RangedAudioParameter& parameter);

    // Tab order, keys, focus mark and accessible names of the knobs and the link switch.
    void setUpKeyboard();

    OrvanelDemoAudioProcessor& audioProcessor;
    juce::RangedAudioParameter& driveParameter;
    juce::RangedAudioParameter& outputParameter;
    juce::RangedAudioParameter& linkParameter;

    // Only what happens inside a gesture on a knob (a drag, a double-click, the wheel, the keys)
    // is the user's; the rest (automation, the host's own controls, a loaded state) is not.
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
