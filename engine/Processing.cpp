/*
 * Runs each audio block through gain, saturator, output gain and two cut filters, mixes the result
 * with a dry copy and hands both to the bypass stage. The block is overwritten in place, so the
 * dry copy is taken before the first gain. Changed parameters are picked up at the start of a
 * block, and a block longer than the prepared size is split. Two frame counters record how long
 * the input has been exactly zero and how long the mix may still be gliding; with the stages' own
 * states they decide when the wet path can be skipped. Preparation has to come first, as until
 * then the output is cleared.
 */
#include "core/PluginProcessor.h"

#include "engine/CutFilters.h"
#include "engine/InputGuard.h"

#include <cstring>

namespace
{
// True when every sample is +0 (-0 and denormals can leave traces of their sign or size behind).
bool isExactSilence (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* data = block.getChannelPointer (channel);
        std::uint32_t bits = 0;

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            std::uint32_t sample;
            std::memcpy (&sample, data + i, sizeof (sample));
            // OR-ing gathers any set bit, so one test per channel is enough; -0 leaves its sign
            // bit (0x80000000) set and so counts as sound.
            bits |= sample;
        }

        if (bits != 0)
            return false;
    }

    return true;
}
} // namespace

void OrvanelDemoAudioProcessor::updateParameters()
{
    const auto values = parameterValues.load();

    const float drive = values.drive;
    preGainDrive = drive;
    // Linear in decibels: a drive of 11 gives 40 dB, 5.5 gives 20 dB.
    processorChain.get<preGainIndex>().setGainDecibels (drive / 11.0f * 40.0f);

    linkActive = values.link;
    postGainDb = linkRule.outputDbToApply (drive, values.postGainDb, values.link);

    processorChain.get<postGainIndex>().setGainDecibels (postGainDb);
    // Both cutoffs are held to maximumCutoffHz, which prepareToPlay keeps below half the sample
    // rate.
    processorChain.get<hiCutIndex>().setCutoffFrequency (juce::jmin (values.hiCutHz, maximumCutoffHz));
    processorChain.get<lowCutIndex>().setCutoffFrequency (juce::jmin (values.lowCutHz, maximumCutoffHz));
    dryWetMixer.setWetMixProportion (values.mixPercent / 100.0f);

    appliedParameters = values;
    // Recorded after outputDbToApply has run, so a state change made by that call does not count
    // as a new move in the next block.
    appliedLinkState = linkRule.state();
}

bool OrvanelDemoAudioProcessor::parametersMovedSinceUpdate() const noexcept
{
    return parameterValues.load (std::memory_order_relaxed) != appliedParameters
        || linkRule.state() != appliedLinkState;
}

void OrvanelDemoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

// The whole path still runs while bypassed, so its filters, delays and ramps stay current; the
// flag reaches only bypass.process.
void OrvanelDemoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void OrvanelDemoAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    // The piece loop below advances by preparedBlockSize, so with zero it would never end.
    if (preparedBlockSize <= 0)
    {
        buffer.clear();
        return;
    }

    if (needsUpdate.exchange (false) || parametersMovedSinceUpdate())
    {
        updateParameters();
        // Any update may have started a mix glide, so the silence skip is barred for a full ramp.
        mixSettlingFrames = mixRampFrames;
    }

    // A block longer than prepared runs in pieces that fit the prepared buffers; every stage keeps
    // its state sample by sample, so the pieces sound like one block.
    const auto numChannels = juce::jmax (ins, outs);
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        // With 512 prepared, 1200 frames run as 512, 512 and 176.
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
        auto block = juce::dsp::AudioBlock<float> (buffer.getArrayOfWritePointers(), (size_t) numChannels,
                                                   (size_t) start, (size_t) length);

        for (int channel = 0; channel < numChannels; ++channel)
            delvox::guardInput (block.getChannelPointer ((size_t) channel), length);

        // Tested before processing, because the block is replaced in place and the answer is
        // needed again for the counter below.
        const auto silent = isExactSilence (block);

        if (silent && silenceSkip && isPathSilent())
        {
            // The path would turn these zeros into zeros and stay as it is; the dry copy is
            // zeros too.
            dryBuffer.setSize (numChannels, length, false, false, true);
            dryBuffer.clear();
        }
        else
        {
            processWetAndDry (block);
        }

        bypass.process (block, juce::dsp::AudioBlock<const float> (dryBuffer), bypassed);

        // Counted after the skip decision, so isPathSilent sees only earlier pieces. The cap keeps
        // the count from overflowing in a long silence, and one nonzero sample restarts it.
        zeroInputFrames = silent ? juce::jmin (zeroInputFrames + length, dryDelayFrames) : 0;
        mixSettlingFrames = juce::jmax (0, mixSettlingFrames - length);
    }
}

bool OrvanelDemoAudioProcessor::isPathSilent() const noexcept
{
    // Zeros at the input are not enough: the dry delay must have been filled with them, no gain or
    // mix may be moving, and the saturator and filters must hold nothing that could still sound. A
    // skipped piece advances none of these stages, so a ramp in progress would freeze.
    return zeroInputFrames >= dryDelayFrames && mixSettlingFrames == 0
        && ! processorChain.get<preGainIndex>().isSmoothing()
        && ! processorChain.get<postGainIndex>().isSmoothing()
        && processorChain.get<saturatorIndex>().isSilent()
        && delvox::isAtRest (processorChain.get<hiCutIndex>())
        && delvox::isAtRest (processorChain.get<lowCutIndex>());
}

void OrvanelDemoAudioProcessor::processWetAndDry (juce::dsp::AudioBlock<float> block) noexcept
{
    // The copy is overwritten in full, so nothing is kept; the prepared allocation is reused.
    dryBuffer.setSize ((int) block.getNumChannels(), (int) block.getNumSamples(), false, false, true);
    auto dryBlock = juce::dsp::AudioBlock<float> (dryBuffer);
    dryBlock.copyFrom (block);
    dryWetMixer.pushDrySamples (dryBlock);

    // The chain in order; the two filters run together, and where the saturator can, in its pass
    // over the frames with the output gain.
    const juce::dsp::ProcessContextReplacing<float> context (block);
    processorChain.get<preGainIndex>().process (context);

    // A false return must leave the block and every stage untouched, since the separate steps then
    // do the whole job.
    if (! processSaturatorAndAfter (context))
    {
        processorChain.get<saturatorIndex>().process (context);
        processorChain.get<postGainIndex>().process (context);
        delvox::processInSeries (processorChain.get<hiCutIndex>(), processorChain.get<lowCutIndex>(), block);
    }

    dryWetMixer.mixWetSamples (block);
}

bool OrvanelDemoAudioProcessor::processSaturatorAndAfter (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    auto& saturator = processorChain.get<saturatorIndex>();
    auto& hiCut = processorChain.get<hiCutIndex>();
    auto& lowCut = processorChain.get<lowCutIndex>();

    if (! saturator.runsOwnOversampler (numChannels))
        return false;

    // First and last channel: 0 and 1 for stereo, 0 and 0 for mono.
    auto filters = delvox::takeSeries (hiCut, lowCut, 0, numChannels - 1);
    if (! filters)
        return false;

    // The output gain's value for each frame: the gain turns ones into its values, advancing as it
    // would over the block.
    auto gains = juce::dsp::AudioBlock<float> (postGainValues).getSingleChannelBlock (0).getSubBlock (0, block.getNumSamples());
    gains.fill (1.0f);
    // This advances the output gain's ramp for the block, so the gain must not be processed again
    // on this path.
    processorChain.get<postGainIndex>().process (juce::dsp::ProcessContextReplacing<float> (gains));

    // Holds pointers to the local gains and filters, so it is valid only within this call.
    delvox::OutputStage output { gains.getChannelPointer (0), &*filters };
    saturator.process (context, output);
    // Hands the filters back once the saturator has run them; an early return before this would
    // lose that step.
    delvox::returnSeries (*filters, hiCut, lowCut, 0, numChannels - 1);
    return true;
}

void OrvanelDemoAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = getTotalNumInputChannels();
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) numChannels };

    dryBuffer.setSize (numChannels, samplesPerBlock);
    postGainValues.setSize (1, samplesPerBlock);
    processorChain.reset();
    // Sets the gain targets before prepare, which makes juce::dsp::Gain jump to its target, so
    // playback does not open with a glide.
    updateParameters();

    processorChain.prepare (processSpec);
    // At 44100 Hz the limit is 20000, at 32000 Hz it is 15680.
    maximumCutoffHz = juce::jmin (20000.0f, static_cast<float> (sampleRate * 0.49));

    processorChain.get<preGainIndex>().setRampDurationSeconds (gainRampSeconds);
    processorChain.get<postGainIndex>().setRampDurationSeconds (gainRampSeconds);

    auto& hiCut = processorChain.get<hiCutIndex>();
    hiCut.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    hiCut.setResonance (filterResonance);
    auto& lowCut = processorChain.get<lowCutIndex>();
    lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowCut.setResonance (filterResonance);

    dryWetMixer.prepare (processSpec);
    // Repeated because the cutoff limit for this sample rate was not known at the first update.
    updateParameters();

    const auto latency = processorChain.get<saturatorIndex>().getLatencyInSamples();
    dryWetMixer.setWetLatency (latency);
    setLatencySamples (static_cast<int> (latency));

    bypass.prepare (sampleRate, numChannels, static_cast<int> (latency));
    preparedBlockSize = samplesPerBlock;

    // The mixer glides its gains over 0.05 s.
    mixRampFrames = static_cast<int> (std::ceil (sampleRate * 0.05)) + 1;
    // At 48000 Hz the ramp counts 2401 frames.
    mixSettlingFrames = mixRampFrames;
    zeroInputFrames = 0;
}

void OrvanelDemoAudioProcessor::releaseResources() {}

void OrvanelDemoAudioProcessor::reset()
{
    processorChain.reset();
    dryWetMixer.reset();
    bypass.reset();
    zeroInputFrames = 0;
    // Bars the silence skip until a full mix ramp has been processed again.
    mixSettlingFrames = mixRampFrames;
}
