#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
// What code that includes this header has always been given (the audio formats come with it).
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>

#include "core/LinkRule.h"
#include "core/ParameterIds.h"
#include "core/ParameterReferences.h"
#include "engine/Engine.h"

class OrvanelDemoAudioProcessor : public juce::AudioProcessor,
                                  public juce::ValueTree::Listener
{
public:
    OrvanelDemoAudioProcessor();
    ~OrvanelDemoAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    // A host's bypass: the input delayed by the reported latency, crossfaded on a change.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // As setStateInformation, and says whether the block was taken: false, with no value changed,
    // for a block the state reader refuses.
    bool loadState (const void* data, size_t sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState apvts;

    // Whether the link law or "POST-GAIN" applies; the editor tells it of the user's gestures.
    LinkRule linkRule;

    // True while an editor exists; written only by the editor. The sound does not depend on it.
    std::atomic<bool> editorOpen { false };

    // Raised on the message thread when the tree changes (a state load, an attachment) or the
    // editor tells the link rule of a gesture. Blocks do not need it: each compares the parameters
    // and the link rule with what it last applied.
    std::atomic<bool> needsUpdate { false };

private:
    // The one way in for the tests and benchmarks (tests/support/ProcessorTestAccess.h).
    friend struct ProcessorTestAccess;

    // The engine's settings for these parameter values: the drive's gain (drive / 11 x 40 dB), the
    // output gain by the link's rule, the cutoffs, the mix.
    delvox::EngineSettings settingsFor (const ParameterSnapshot& values) noexcept;

    // Sets the engine to the parameters as they are now. Audio thread, or inside prepareToPlay.
    void updateParameters() noexcept;
    bool parametersMovedSinceUpdate() const noexcept;

    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

    delvox::Engine engine;
    ParameterReferences parameterValues { apvts };

    // What the last updateParameters applied, so that any change, whichever thread made it, is
    // noticed at the top of the next block.
    ParameterSnapshot appliedParameters;
    std::uint64_t appliedLinkState = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelDemoAudioProcessor)
};
