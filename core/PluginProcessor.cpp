/*
 * Gives the host its view of the processor: the buses it may use, the parameters built from
 * parameterDefinitions, a single nameless program, and the editor on request. Parameter edits come
 * back through apvts, whose tree calls this object when a property changes. That callback does no
 * processing itself; it raises needsUpdate and leaves the work to a later block.
 */
#include "core/PluginProcessor.h"

#include "editor/PluginEditor.h"

// parameterValues looks up its pointers in apvts while the members are being built, so apvts has
// to stay declared before it in the class.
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
    // A host that sets 0.7 reads back 1, and one that sets 0.3 reads back 0.
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout OrvanelDemoAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    for (const auto& definition : parameterDefinitions)
    {
        // The 1 is JUCE's version hint, which keeps Audio Unit parameter order stable when later
        // parameters carry a higher one.
        const juce::ParameterID id { definition.id, 1 };

        // For a cutoff, the skew puts the middle of the travel at 20 + 19980 * 0.5^(1 / 0.232),
        // about 1027 Hz, instead of 10010 Hz.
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

    // Mono into stereo is refused, and so is a disabled input, whose empty set cannot equal the
    // output's.
    return layouts.getMainInputChannelSet() == output;
}

void OrvanelDemoAudioProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Which property changed does not matter, since an update covers every parameter.
    needsUpdate = true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanelDemoAudioProcessor();
}
