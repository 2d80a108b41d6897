#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>

#include "core/LinkRule.h"
#include "core/ParameterIds.h"
#include "core/ParameterSnapshot.h"
#include "engine/LatencyBypass.h"
#include "engine/OversampledSaturator.h"
#include "engine/StateVariableFilter.h"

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

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState apvts;

    // Whether the link law or "POST-GAIN" is heard; the editor tells it of the user's gestures.
    LinkRule linkRule;

    // True while an editor exists; written only by the editor. The sound does not depend on it.
    std::atomic<bool> editorOpen { false };

    // Raised on the message thread to have the next block re-derive the processing settings.
    std::atomic<bool> needsUpdate { false };

private:
    // The one way in for the tests and benchmarks (tests/support/ProcessorTestAccess.h).
    friend struct ProcessorTestAccess;

    // Maps all six parameters onto the processing chain. Audio thread, or inside prepareToPlay.
    void updateParameters();

    // The signal path for at most the prepared number of samples: dry copy, chain, mix. No input
    // guard, no bypass.
    void processWetAndDry (juce::dsp::AudioBlock<float> block) noexcept;

    // The saturator, the output gain and the two filters in one pass over the frames, where the
    // saturator's own oversampler runs the block; false, with nothing done, elsewhere.
    bool processSaturatorAndAfter (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Blocks of exact silence (+0 in every sample) that arrive while everything the signal path
    // remembers is exactly zero come out as the zeros the path would give, without running it.
    // On by default; off runs every block (the same samples, at full cost).
    void setSilenceSkip (bool shouldSkip) noexcept { silenceSkip = shouldSkip; }

    // True when everything the signal path remembers is exactly zero and no gain or mix is gliding:
    // the next block of exact silence is skipped.
    bool isPathSilent() const noexcept;

    bool parametersMovedSinceUpdate() const noexcept;
    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

    enum ChainIndex
    {
        preGainIndex,
        saturatorIndex,
        postGainIndex,
        hiCutIndex,
        lowCutIndex
    };

    using ProcessorChain = juce::dsp::ProcessorChain<juce::dsp::Gain<float>,
                                                     OversampledSaturator,
                                                     juce::dsp::Gain<float>,
                                                     delvox::StateVariableFilter,
                                                     delvox::StateVariableFilter>;

    static constexpr int maximumWetLatencyInSamples = 32;
    // Input frames that reach every cell of the mixer's dry delay line (it holds one more than
    // its maximum delay), with room to spare.
    static constexpr int dryDelayFrames = 2 * (maximumWetLatencyInSamples + 1);
    static constexpr double gainRampSeconds = 0.1;
    static constexpr float filterResonance = 1.5f;

    std::atomic<float> postGainDb { 0.0f };
    std::atomic<float> preGainDrive { 0.0f };
    std::atomic<bool> linkActive { false };

    ProcessorChain processorChain;
    juce::dsp::DryWetMixer<float> dryWetMixer { maximumWetLatencyInSamples };
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> postGainValues; // the output gain for each frame of a block

    LatencyBypass bypass;
    int preparedBlockSize = 0;

    // For the silence skip: input frames of exact zeros in a row (the mixer's dry delay line holds
    // the last of them), and frames until the mixer's gains have surely settled.
    bool silenceSkip = true;
    int zeroInputFrames = 0;
    int mixSettlingFrames = 0;
    int mixRampFrames = 0;

    ParameterReferences parameterValues { apvts };

    // What the last updateParameters applied, so that a value a host sets from its own thread is
    // noticed at the top of the next block even if the tree listener has not fired yet.
    ParameterSnapshot appliedParameters;
    std::uint64_t appliedLinkState = 0;

    // Cutoffs are held below this so the filters stay stable at low sample rates.
    float maximumCutoffHz = 20000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelDemoAudioProcessor)
};
