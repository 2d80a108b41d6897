/*
 * Runs an audio effect in place on the host's buffer: a block first checks whether the parameters
 * or the link rule have moved since settings were last applied, then passes through one engine.
 * Normal and bypassed blocks share this path and differ in a flag given to the engine.
 * prepareToPlay must come first, for until the engine is prepared process writes silence.
 */
#include "core/PluginProcessor.h"

#include "editor/PluginEditor.h"

OrvanelDemoAudioProcessor::OrvanelDemoAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    apvts.state.addListener (this);
}

OrvanelDemoAudioProcessor::~OrvanelDemoAudioProcessor() = default;

namespace
{
// A host may set any normalised value between 0 and 1. The switch reports back the value it acts
// on, 0 or 1, so what a host reads, what the state saves and what the processor uses agree.
class LinkParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    // get() compares the stored value with 0.5, so a host that sets 0.7 reads back 1 and one that
    // sets 0.3 reads back 0.
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout OrvanelDemoAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    for (const auto& definition : parameterDefinitions)
    {
        const juce::ParameterID id { definition.id, 1 };

        // A toggle takes no range: its default counts as on from 0.5 upwards, and minimum,
        // maximum, step and skew are ignored.
        if (definition.kind == ParameterDefinition::Kind::toggle)
            parameters.push_back (std::make_unique<LinkParameter> (id, definition.name, definition.defaultValue >= 0.5f));
        else
            parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
                id, definition.name, juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step, definition.skew),
                definition.defaultValue));
    }

    return { parameters.begin(), parameters.end() };
}

const juce::String OrvanelDemoAudioProcessor::getName() const { return "Delvox"; }

double OrvanelDemoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrvanelDemoAudioProcessor::acceptsMidi() const { return false; }
bool OrvanelDemoAudioProcessor::producesMidi() const { return false; }
bool OrvanelDemoAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvanelDemoAudioProcessor::createEditor()
{
    return new OrvanelDemoAudioProcessorEditor (*this);
}

bool OrvanelDemoAudioProcessor::hasEditor() const { return true; }

int OrvanelDemoAudioProcessor::getNumPrograms() { return 1; }
int OrvanelDemoAudioProcessor::getCurrentProgram() { return 0; }
void OrvanelDemoAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvanelDemoAudioProcessor::getProgramName (int) { return {}; }
void OrvanelDemoAudioProcessor::changeProgramName (int, const juce::String&) {}

bool OrvanelDemoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Mono to mono and stereo to stereo pass, while mono in with stereo out is refused: the engine
    // is prepared with the input count, which must cover the outputs too.
    return layouts.getMainInputChannelSet() == output;
}

void OrvanelDemoAudioProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    needsUpdate = true;
}

//==============================================================================
delvox::EngineSettings OrvanelDemoAudioProcessor::settingsFor (const ParameterSnapshot& values) noexcept
{
    delvox::EngineSettings settings;
    // Drive 11 gives 40 dB, 5.5 gives 20 dB and 0 gives 0 dB.
    settings.inputDb = values.drive / 11.0f * 40.0f;
    settings.outputDb = linkRule.outputDbToApply (values.drive, values.postGainDb, values.link);
    settings.hiCutHz = values.hiCutHz;
    settings.lowCutHz = values.lowCutHz;
    settings.wet = values.mixPercent / 100.0f;
    return settings;
}

void OrvanelDemoAudioProcessor::updateParameters() noexcept
{
    // The link state is read before the settings are worked out. If it changes in between, the
    // recorded state is the older one and the next block applies again; read afterwards, it could
    // hide a change the settings had missed.
    appliedLinkState = linkRule.state();
    appliedParameters = parameterValues.load();
    engine.set (settingsFor (appliedParameters));
}

bool OrvanelDemoAudioProcessor::parametersMovedSinceUpdate() const noexcept
{
    // A relaxed load will do, since these values serve just for the comparison; updateParameters
    // loads them again before applying them.
    return parameterValues.load (std::memory_order_relaxed) != appliedParameters
        || linkRule.state() != appliedLinkState;
}

void OrvanelDemoAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The engine gets its current settings before it is prepared, and its latency is read for the
    // host only once it is.
    updateParameters();
    engine.prepare (sampleRate, samplesPerBlock, getTotalNumInputChannels());
    setLatencySamples (engine.latency());
}

void OrvanelDemoAudioProcessor::releaseResources() {}

void OrvanelDemoAudioProcessor::reset()
{
    engine.reset();
}

void OrvanelDemoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void OrvanelDemoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void OrvanelDemoAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // The engine works on the channel count given to prepare, so a buffer with fewer channels
    // would lack pointers it expects. Such a block becomes silence, and a pending parameter change
    // waits for the next usable one.
    if (! engine.isPrepared() || buffer.getNumChannels() < engine.getNumChannels())
    {
        buffer.clear();
        return;
    }

    // This runs for bypassed blocks too, so the settings are already current when bypass ends.
    if (parametersMovedSinceUpdate())
        updateParameters();

    engine.process (buffer.getArrayOfWritePointers(), numSamples, bypassed);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanelDemoAudioProcessor();
}
